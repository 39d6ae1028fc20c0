// Fixtures for every kind of test.
#include "fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "board/board.h"
#include "console/console.h"
#include "levels/level_text.h"

namespace trulen::testing {

// Builds what the tests play on: a board on a console device, level and player files in the
// current folder, and temporary folders that clean up after themselves. The two writers of game
// files use fixed relative names, so a test enters a TempFolder before it calls them. Failures
// surface in different ways: the game-file writers and TempFolder throw, write_bytes records a
// test failure, and set_up_level returns false.
LevelRecord level_from_text(const std::vector<std::string>& rows) { return levels::encode_rows(rows); }

void set_up_board(Device& device) {
    set_console_device(&device);
    set_video_mode(1);
    init_board_tables();
    set_board_frame(board);
}

bool set_up_level(Device& device, const LevelRecord& record) {
    set_up_board(device);
    // The board is set up before this check, so a refused record still leaves the device and the
    // tables ready.
    if (!decode_level(record)) return false;
    draw_board();
    return true;
}

void write_level_file(const std::vector<LevelRecord>& levels, int count) {
    std::ofstream out("trulen.dat", std::ios::binary | std::ios::trunc);
    for (int i = 0; i < count; ++i) {
        // The index stops at the last record: with two levels and a count of 50, records 0 and 1
        // are written once and record 1 again for 2 to 49. `levels` must hold at least one record.
        const LevelRecord& record = levels[std::min<std::size_t>(static_cast<std::size_t>(i), levels.size() - 1)];
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }
    // A stream that failed to open or to write stays failed, so one check after the loop covers
    // both.
    if (!out) throw std::runtime_error("cannot write trulen.dat");
}

void write_player_file(const std::vector<PlayerRecord>& players) {
    std::ofstream out("spieler.dat", std::ios::binary | std::ios::trunc);
    for (const PlayerRecord& player : players) {
        PlayerBytes bytes = encode_player(player);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (!out) throw std::runtime_error("cannot write spieler.dat");
}

// The ASSERT macros leave just this function. The caller goes on after a failure unless it asks
// for it.
void write_bytes(const char* name, const std::vector<std::uint8_t>& bytes) {
    FILE* out = std::fopen(name, "wb");
    ASSERT_NE(out, nullptr) << name;
    // An empty vector may have a null data pointer, so fwrite is passed over. The file still
    // exists by then, with length 0.
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    }
    ASSERT_EQ(std::fclose(out), 0);
}

std::vector<std::uint8_t> read_file_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    // A file that cannot be opened reads as empty, so a caller who must tell the two apart asks
    // file_exists.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool file_exists(const std::string& name) { return std::filesystem::exists(name); }

PlayerRecord make_player(const char* name, std::uint8_t highest_level, std::initializer_list<std::int16_t> best_scores,
                         std::uint16_t pin_code) {
    PlayerRecord player;
    player.name.assign(name);
    player.highest_level = highest_level;
    // Scores are stored from index 1, the number of the first level: {10, 20} fills best_score[1]
    // and best_score[2].
    int level = 1;
    for (std::int16_t score : best_scores) player.best_score[level++] = score;
    player.pin_code = pin_code;
    return player;
}

Pipe::Pipe() { ok = ::pipe(fd) == 0; }

Pipe::~Pipe() {
    if (!ok) return;
    ::close(fd[0]);
    ::close(fd[1]);
}

TempFolder::TempFolder() {
    // mkdtemp writes the chosen name over the X's in place, so it needs a string of its own to
    // change.
    std::string pattern = (std::filesystem::temp_directory_path() / "trulen-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
}

TempFolder::TempFolder(Entered) : TempFolder() {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr || ::chdir(path_.c_str()) != 0) {
        // Removing the folder may change errno, so the reason is kept first.
        int saved = errno;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        throw std::system_error(saved, std::generic_category(), "entering " + path_);
    }
    // Set last, because a non-empty previous_ is what tells the destructor to change back.
    previous_ = here;
}

TempFolder::~TempFolder() {
    // Removed only once left, so that no test goes on in a folder that is gone.
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) return;
    // The overload with an error code is used because a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace trulen::testing
