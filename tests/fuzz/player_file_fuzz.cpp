// A player file of any bytes and any length, read by the three readers of the
// whole file: find_player, show_ranking_list and draw_game_screen.
//
// Input: one byte of choices (bits 0-5: the level the game screen shows,
// 1..50; bit 6: cut the file to whole records; bit 7: look for the name of
// the last whole record), eleven bytes of the name to look for (length byte
// and ten characters), then the file. A file with a broken last record must
// stop each reader with error 100 and its report; any other file is read
// without an error.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "board/board.h"
#include "board/game_screen.h"
#include "console/console.h"
#include "console/runtime_error.h"
#include "fuzz_check.h"
#include "fuzz_folder.h"
#include "players/player_file.h"
#include "players/ranking.h"
#include "scripted_device.h"

namespace {

using namespace trulen;

void write_whole(const std::string& name, const std::uint8_t* bytes, std::size_t length) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    FUZZ_CHECK(fd >= 0, "cannot make %s", name.c_str());
    while (length > 0) {
        ssize_t put = ::write(fd, bytes, length);
        FUZZ_CHECK(put > 0, "cannot write %s", name.c_str());
        bytes += put;
        length -= static_cast<std::size_t>(put);
    }
    FUZZ_CHECK(::close(fd) == 0, "cannot close %s", name.c_str());
}

PlayerRecord record_at(const std::uint8_t* file, std::size_t number) {
    PlayerBytes bytes;
    std::memcpy(bytes.data(), file + number * player_record_size, player_record_size);
    PlayerRecord record;
    decode_player(bytes, record);
    return record;
}

// Runs one reader; answers the exit status, or -1 when it returned.
template <typename Reader>
int run_reader(testing::ScriptedDevice& device, const char* what, const char* report_if_broken, bool broken,
               Reader reader) {
    std::size_t reports_before = device.reports.size();
    try {
        reader();
    } catch (const ProgramExit& exit) {
        FUZZ_CHECK(broken, "%s stopped with status %d on a file of whole records", what, exit.status);
        FUZZ_CHECK(exit.status == 100, "%s stopped with status %d", what, exit.status);
        FUZZ_CHECK(device.reports.size() == reports_before + 1, "%s stopped without a report", what);
        const std::string& report = device.reports.back();
        FUZZ_CHECK(report == report_if_broken, "%s reported \"%s\"", what, report.c_str());
        return exit.status;
    } catch (const testing::ScriptExhausted&) {
        FUZZ_CHECK(false, "%s asked for a key", what);
    }
    FUZZ_CHECK(device.reports.size() == reports_before, "%s reported without stopping", what);
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t header = 12;
    if (size < header) return 0;
    std::uint8_t choices = data[0];
    String10 wanted;
    wanted.length = data[1];
    std::memcpy(wanted.chars.data(), data + 2, wanted.chars.size());
    const std::uint8_t* file = data + header;
    std::size_t length = size - header;
    if (choices & 0x40) length -= length % player_record_size;
    std::size_t whole_records = length / player_record_size;
    bool broken = length % player_record_size != 0;
    if ((choices & 0x80) && whole_records > 0) wanted = record_at(file, whole_records - 1).name;

    static const std::string name = fuzzing::fuzz_file("spieler.dat");
    write_whole(name, file, length);

    if (player_file.fd >= 0) close_file(player_file, Place{0, 0});
    reset_program_state();
    testing::ScriptedDevice device;
    testing::set_up_board(device);
    open_file(player_file, name.c_str(), player_record_size, Access::ReadWrite, Place{0, 0});

    // find_player stops at the first match, so it meets a broken end only without one before it.
    std::int32_t found = -2;
    int status = run_reader(device, "find_player", "Runtime error 100 at 0040:0002.", broken,
                            [&] { found = find_player(wanted); });
    if (status < 0) {
        FUZZ_CHECK(found >= -1 && found < static_cast<std::int32_t>(whole_records), "found record %d of %zu",
                   static_cast<int>(found), whole_records);
        std::size_t first = found < 0 ? whole_records : static_cast<std::size_t>(found);
        for (std::size_t k = 0; k < first; ++k)
            FUZZ_CHECK(!(record_at(file, k).name == wanted), "record %zu holds the name, found %d", k,
                       static_cast<int>(found));
        if (found >= 0) FUZZ_CHECK(record_at(file, first).name == wanted, "record %d lacks the name", found);
        if (found < 0) FUZZ_CHECK(!broken, "no match, yet the broken end was not met");
    }

    status =
        run_reader(device, "show_ranking_list", "Runtime error 100 at 0041:0002.", broken, [] { show_ranking_list(); });
    FUZZ_CHECK(broken == (status == 100), "show_ranking_list: status %d", status);

    const auto level = static_cast<std::int16_t>(1 + (choices & 0x3F) % 50);
    current_player = whole_records > 0 ? record_at(file, 0) : PlayerRecord{};
    status = run_reader(device, "draw_game_screen", "Runtime error 100 at 0021:0001.", broken,
                        [level] { draw_game_screen(level); });
    FUZZ_CHECK(broken == (status == 100), "draw_game_screen: status %d", status);

    // The readers only read: the file is as it was.
    FUZZ_CHECK(file_size(player_file, Place{0, 0}) == static_cast<std::int64_t>(length), "the file changed length");
    close_file(player_file, Place{0, 0});
    set_console_device(nullptr);
    return 0;
}
