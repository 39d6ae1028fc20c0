// The whole game from its start, on files and keys of any content.
//
// Input: 114 bytes of level record (every one of the 50 levels), one byte of
// player file choices (bits 0-1: 0..3 records; bit 2: a broken record after
// them), the records' bytes, 64 bytes more when broken, then one byte per
// key from an alphabet of what the dialogs and the play read. Two keys go
// first, so that the title and the demo end. The game must end only as it
// may on such files: status 0, 100 (the broken record) or 201 (a level
// without a start), with one report for a fatal end; a player file of whole
// records stays whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "board/level_file.h"
#include "console/runtime_error.h"
#include "fuzz_check.h"
#include "fuzz_folder.h"
#include "players/player_file.h"
#include "scripted_device.h"

namespace {

using namespace trulen;

constexpr Key ctrl_c = keys::ordinary(key_char::ctrl_c);
constexpr Key alphabet[32] = {
    {'0', 0},          {'1', 0},    {'2', 0},     {'3', 0},        {'4', 0},
    {'5', 0},          {'6', 0},    {'7', 0},     {'8', 0},        {'9', 0},
    {'A', 0},          {'n', 0},    {'-', 0},     {'$', 0},        {'F', 0},
    {' ', 0},          keys::enter, keys::escape, keys::backspace, keys::up,
    keys::down,        keys::left,  keys::right,  ctrl_c,          {0, key_scan::ctrl_2},
    keys::function(1), keys::del,   {0, 27},      {132, 0},        {'~', 0},
    {'.', 0},          {'x', 0},
};

void write_whole(const char* name, const std::vector<std::uint8_t>& bytes) {
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    FUZZ_CHECK(fd >= 0, "cannot make %s", name);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        FUZZ_CHECK(put > 0, "cannot write %s", name);
        done += static_cast<std::size_t>(put);
    }
    FUZZ_CHECK(::close(fd) == 0, "cannot close %s", name);
}

off_t size_of(const char* name) {
    struct stat status {};
    FUZZ_CHECK(::stat(name, &status) == 0, "cannot stat %s", name);
    return status.st_size;
}

// The game opens its files by bare name: it runs in the fuzz folder, and the
// fuzzer's own folder comes back after it.
class InFolder {
public:
    explicit InFolder(const std::string& folder) {
        FUZZ_CHECK(::getcwd(previous_, sizeof previous_) != nullptr, "getcwd");
        FUZZ_CHECK(::chdir(folder.c_str()) == 0, "chdir %s", folder.c_str());
    }
    ~InFolder() { FUZZ_CHECK(::chdir(previous_) == 0, "chdir back"); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    char previous_[PATH_MAX];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = level_record_size + 1;
    if (size < at) return 0;
    std::vector<std::uint8_t> levels;
    for (int k = 0; k < level_count; ++k) levels.insert(levels.end(), data, data + level_record_size);
    std::uint8_t choices = data[level_record_size];
    std::size_t player_bytes = (choices & 3) * player_record_size + ((choices & 4) ? 64 : 0);
    if (size < at + player_bytes) return 0;
    std::vector<std::uint8_t> players(data + at, data + at + player_bytes);
    at += player_bytes;
    const bool whole = (choices & 4) == 0;

    testing::ScriptedDevice device;
    device.type("  ");
    for (; at < size; ++at) device.key(alphabet[data[at] % 32]);

    InFolder folder(fuzzing::fuzz_folder());
    write_whole("trulen.dat", levels);
    write_whole("spieler.dat", players);
    // A run that stopped on an error or ran out of keys leaves its files open.
    if (player_file.fd >= 0) ::close(player_file.fd);
    if (level_file.fd >= 0) ::close(level_file.fd);
    reset_program_state();
    int status = -1;
    try {
        status = run_game(device);
    } catch (const testing::ScriptExhausted&) {
        status = -1;  // the keys ran out: an end like any other here
    }
    FUZZ_CHECK(status == -1 || status == 0 || status == error::read_short || status == error::range_check,
               "the game ended with status %d", status);
    if (status > 0) {
        FUZZ_CHECK(device.reports.size() == 1, "%zu reports for status %d", device.reports.size(), status);
    } else {
        FUZZ_CHECK(device.reports.empty(), "a report without a fatal end: %s", device.reports.front().c_str());
    }
    if (whole) FUZZ_CHECK(size_of("spieler.dat") % player_record_size == 0, "the player file lost its whole records");
    return 0;
}
