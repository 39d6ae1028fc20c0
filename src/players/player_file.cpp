// The player file: record layout, scans under a shared lock, saves under an
// exclusive one.
#include "players/player_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace trulen {

RecordFile player_file;
PlayerRecord current_player;
std::int32_t player_number = 0;

namespace {

constexpr std::size_t offset_name = 14;
constexpr std::size_t offset_highest_level = 25;
constexpr std::size_t offset_best_score = 24;  // level L at 24 + 2 L
constexpr std::size_t offset_pin_code = 126;
static_assert(offset_best_score + 2 * last_level + 2 == offset_pin_code);
static_assert(offset_pin_code + 2 == player_record_size);

Place here(std::uint16_t check) { return Place{module::player_file, check}; }

}  // namespace

void reset_player_file() {
    player_file = RecordFile{};
    current_player = PlayerRecord{};
    player_number = 0;
}

void decode_player(const PlayerBytes& bytes, PlayerRecord& record) {
    std::copy_n(bytes.begin(), record.reserved.size(), record.reserved.begin());
    record.name.length = bytes[offset_name];
    std::copy_n(bytes.begin() + offset_name + 1, record.name.chars.size(), record.name.chars.begin());
    record.highest_level = std::clamp<std::uint8_t>(bytes[offset_highest_level], 1, last_level);
    for (int level = 1; level <= last_level; ++level) {
        std::size_t at = offset_best_score + 2 * static_cast<std::size_t>(level);
        record.best_score[level] = static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
    }
    record.pin_code = static_cast<std::uint16_t>(bytes[offset_pin_code] | (bytes[offset_pin_code + 1] << 8));
}

PlayerBytes encode_player(const PlayerRecord& record) {
    PlayerBytes bytes{};
    std::copy(record.reserved.begin(), record.reserved.end(), bytes.begin());
    bytes[offset_name] = record.name.length;
    std::copy(record.name.chars.begin(), record.name.chars.end(), bytes.begin() + offset_name + 1);
    bytes[offset_highest_level] = record.highest_level;
    for (int level = 1; level <= last_level; ++level) {
        std::size_t at = offset_best_score + 2 * static_cast<std::size_t>(level);
        auto value = static_cast<std::uint16_t>(record.best_score[level]);
        bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    bytes[offset_pin_code] = static_cast<std::uint8_t>(record.pin_code & 0xFF);
    bytes[offset_pin_code + 1] = static_cast<std::uint8_t>(record.pin_code >> 8);
    return bytes;
}

std::int32_t total_score(const PlayerRecord& record) {
    std::int32_t sum = 0;
    // The second bound is the table's own, for a record made in memory.
    for (int level = 1; level <= record.highest_level && level <= last_level; ++level) sum += record.best_score[level];
    return sum;
}

void read_player(std::int32_t number, PlayerRecord& record, Place place) {
    seek_record(player_file, number, place);
    PlayerBytes bytes;
    read_record(player_file, bytes.data(), place);
    decode_player(bytes, record);
}

void begin_scan(Place place) {
    lock_file(player_file, Lock::Shared, place);
    seek_record(player_file, 0, place);
}

bool scan_next(PlayerRecord& buffer, Place place) {
    if (at_end_of_file(player_file, place)) return false;
    PlayerBytes bytes;
    read_record(player_file, bytes.data(), place);
    decode_player(bytes, buffer);
    return true;
}

void end_scan(Place place) { unlock_file(player_file, place); }

namespace {

// The first record from the start that holds `name`, or -1. The caller holds
// a lock on the file.
std::int32_t find_locked(const String10& name, Place seek_place, Place read_place) {
    PlayerRecord buffer;
    seek_record(player_file, 0, seek_place);
    for (std::int32_t k = 0; scan_next(buffer, read_place); ++k)
        if (buffer.name == name) return k;
    return -1;
}

// The same player may play at two terminals at once, each game with the
// record as it logged in: what the other game has saved since is kept, level
// by level the better best score, and the higher level reached. The caller
// holds the exclusive lock.
void keep_stored_progress(PlayerRecord& record, std::int32_t number, Place place) {
    PlayerRecord stored;
    read_player(number, stored, place);
    if (stored.name != record.name) return;
    record.highest_level = std::max(record.highest_level, stored.highest_level);
    for (int level = 1; level <= last_level; ++level)
        record.best_score[level] = std::max(record.best_score[level], stored.best_score[level]);
}

}  // namespace

std::int32_t find_player(String10 name) {
    lock_file(player_file, Lock::Shared, here(0x0001));
    std::int32_t number = find_locked(name, here(0x0001), here(0x0002));
    unlock_file(player_file, here(0x0003));
    return number;
}

namespace {

// `path` as one word for the shell: quoted when it holds anything the shell
// would take otherwise.
void append_shell_word(char* out, std::size_t size, const char* path) {
    bool plain = path[0] != '\0';
    for (const char* c = path; *c != '\0'; ++c)
        plain = plain && (std::isalnum(static_cast<unsigned char>(*c)) || std::strchr("/._-+,:@%", *c) != nullptr);
    std::size_t used = std::strlen(out);
    auto put = [&](char c) {
        if (used + 1 < size) out[used++] = c;
        out[used] = '\0';
    };
    if (!plain) put('\'');
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '\'') {
            for (char q : {'\'', '\\', '\'', '\''}) put(q);
        } else {
            put(*c);
        }
    }
    if (!plain) put('\'');
}

}  // namespace

void check_player_file() {
    // Under the lock, so that a record another game is writing now is not
    // taken for a broken one.
    lock_file(player_file, Lock::Shared, here(0x0020));
    std::int64_t length = file_size(player_file, here(0x0021));
    unlock_file(player_file, here(0x0022));
    const auto record_length = static_cast<std::int64_t>(player_record_size);
    if (length % record_length == 0) return;
    const std::int64_t whole = length / record_length;
    char path[file_path_size];
    file_path(player_file, path);
    char sentence[sentence_size];
    std::snprintf(sentence, sizeof sentence,
                  "Die Spielerdatei %s ist beschaedigt: sie ist %lld %s lang, also keine ganze Zahl von Datensaetzen "
                  "zu 128 Bytes, und haelt %lld %s; der Befehl truncate -s %lld ",
                  path, static_cast<long long>(length), length == 1 ? "Byte" : "Bytes", static_cast<long long>(whole),
                  whole == 1 ? "ganzen Datensatz" : "ganze Datensaetze", static_cast<long long>(whole * record_length));
    append_shell_word(sentence, sizeof sentence, path);
    std::strncat(sentence, whole == 1 ? " behaelt ihn." : " behaelt sie alle.",
                 sizeof sentence - std::strlen(sentence) - 1);
    runtime_error(error::read_short, here(0x0023), sentence);
}

namespace {

// Writes `record` at record `number`, or appends it when that is negative;
// answers the number written. The caller holds the exclusive lock.
std::int32_t write_locked(PlayerRecord record, std::int32_t number) {
    std::int32_t count = record_count(player_file, here(0x0011));
    std::int64_t whole_length = count * static_cast<std::int64_t>(player_record_size);
    if (number < 0) {
        number = count;
    } else if (number < count) {
        keep_stored_progress(record, number, here(0x001A));
    }
    seek_record(player_file, number, here(0x0012));
    PlayerBytes bytes = encode_player(record);
    int failure = try_write_record(player_file, bytes.data());
    if (failure != 0) {
        // No fragment may stay behind: every later start would stop on it.
        std::int64_t length = file_size(player_file, here(0x0013));
        if (length > whole_length && length % static_cast<std::int64_t>(player_record_size) != 0)
            truncate_file(player_file, length - length % static_cast<std::int64_t>(player_record_size), here(0x0014));
        file_error(player_file, FileOperation::Write, failure, here(0x0015));
    }
    return number;
}

}  // namespace

bool save_player(PlayerRecord record) {
    // Looking the name up, counting the records and writing the new one is
    // one step for every game sharing the file: two new players never land on
    // one record number, and one name never lands in two records.
    lock_file(player_file, Lock::Exclusive, here(0x0010));
    if (player_number < 0 && find_locked(record.name, here(0x0017), here(0x0018)) >= 0) {
        unlock_file(player_file, here(0x0019));
        return false;
    }
    player_number = write_locked(record, player_number);
    unlock_file(player_file, here(0x0016));
    return true;
}

PlayerImport import_players(RecordFile& source) {
    // A cut-off last record means a damaged file: nothing of it is taken,
    // rather than all but its end.
    if (file_size(source, here(0x0030)) % static_cast<std::int64_t>(player_record_size) != 0)
        runtime_error(error::read_short, here(0x0031),
                      "Die alte Spielerdatei ist beschaedigt: keine ganze Zahl von Datensaetzen zu 128 Bytes.");
    std::int32_t records = record_count(source, here(0x0032));
    PlayerImport counts;
    // One lock for the whole of it, as for one save: no game running
    // meanwhile can store a name that this brings in as well.
    lock_file(player_file, Lock::Exclusive, here(0x0033));
    for (std::int32_t k = 0; k < records; ++k) {
        seek_record(source, k, here(0x0034));
        PlayerBytes bytes;
        read_record(source, bytes.data(), here(0x0035));
        PlayerRecord record;
        decode_player(bytes, record);
        if (find_locked(record.name, here(0x0036), here(0x0037)) >= 0) {
            ++counts.known;
            continue;
        }
        write_locked(record, -1);
        ++counts.taken;
    }
    unlock_file(player_file, here(0x0038));
    return counts;
}

}  // namespace trulen
