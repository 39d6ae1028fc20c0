// Start-up with files that are not what the game expects: a FIFO, a socket,
// a device, a folder, a symbolic link where others may plant one, a link to
// nowhere, a level file that is short or holds a level without a start. Each is refused
// at once with the run-time error report, before the title; nothing waits,
// nothing is made and nothing is written.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "console/console.h"
#include "file_faults.h"
#include "fixtures.h"
#include "scripted_device.h"

namespace trulen {
namespace {

using testing::file_exists;
using testing::level_from_text;
using testing::make_socket;
using testing::read_file_bytes;
using testing::ScriptedDevice;
using testing::TempFolder;
using testing::write_bytes;

// A start that blocks is the fault some of these cases look for: the alarm
// ends a hanging test instead of letting it hold the run.
struct HangGuard {
    HangGuard() { ::alarm(60); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

LevelRecord good_level() { return level_from_text({"#####", "#@$.#", "#####"}); }
// A level whose figure has no start cell.
LevelRecord startless_level() { return level_from_text({"#####", "# $.#", "#####"}); }

mode_t kind_of(const char* name) {
    struct stat st {};
    return ::lstat(name, &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

struct StartCase {
    const char* name;
    std::function<void()> prepare;  // in the fresh current folder
    int status;
    const char* report;           // what the normal screen gets after the restore (after a sentence); "" for none
    std::function<void()> check;  // what must still be as it was
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartWithFiles : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartWithFiles, RefusedAtOnceBeforeTheTitle) {
    HangGuard guard;
    TempFolder folder{TempFolder::entered};
    const StartCase& c = GetParam();
    c.prepare();
    if (HasFatalFailure()) return;
    ScriptedDevice dev;
    dev.key_at(0, {'x', 0}).key_at(0, {'x', 0}).esc();
    reset_program_state();
    EXPECT_EQ(run_game(dev), c.status);
    if (c.status == 0) {
        EXPECT_TRUE(dev.reports.empty()) << dev.reports.front();
    } else {
        ASSERT_EQ(dev.reports.size(), 1u);
        EXPECT_EQ(dev.reports[0], c.report);
        EXPECT_TRUE(dev.waits.empty()) << "the title was shown";
        // The game screen has the report alone; the sentence is for the normal screen.
        EXPECT_EQ(testing::screen_picture(), std::string(c.report) + "\n");
        EXPECT_EQ(dev.sentences.size(), 1u);
    }
    c.check();
}

void level_file_only() { testing::write_level_file({good_level()}); }

void shared_folder(mode_t mode) { ASSERT_EQ(::chmod(".", mode), 0); }

// One record of someone's own, standing outside the game's files.
const std::vector<std::uint8_t> someones_file(128, 0x5A);

const StartCase start_cases[] = {
    {"level_file_a_fifo", [] { ASSERT_EQ(::mkfifo("trulen.dat", 0644), 0); }, 5, "Runtime error 005 at 0001:0001.",
     [] { EXPECT_FALSE(file_exists("spieler.dat")); }},
    {"level_file_a_folder", [] { ASSERT_EQ(::mkdir("trulen.dat", 0755), 0); }, 5, "Runtime error 005 at 0001:0001.",
     [] { EXPECT_FALSE(file_exists("spieler.dat")); }},
    {"level_file_a_device", [] { ASSERT_EQ(::symlink("/dev/zero", "trulen.dat"), 0); }, 5,
     "Runtime error 005 at 0001:0001.", [] { EXPECT_FALSE(file_exists("spieler.dat")); }},
    {"level_file_a_socket", [] { make_socket("trulen.dat"); }, 5, "Runtime error 005 at 0001:0001.",
     [] { EXPECT_FALSE(file_exists("spieler.dat")); }},
    {"player_file_a_fifo",
     [] {
         level_file_only();
         ASSERT_EQ(::mkfifo("spieler.dat", 0644), 0);
     },
     5, "Runtime error 005 at 0001:0002.", [] { EXPECT_EQ(kind_of("spieler.dat"), S_IFIFO); }},
    {"player_file_a_device",
     [] {
         level_file_only();
         ASSERT_EQ(::symlink("/dev/null", "spieler.dat"), 0);
     },
     5, "Runtime error 005 at 0001:0002.", [] { EXPECT_EQ(kind_of("spieler.dat"), S_IFLNK); }},
    {"player_file_a_socket",
     [] {
         level_file_only();
         make_socket("spieler.dat");
     },
     5, "Runtime error 005 at 0001:0002.", [] { EXPECT_EQ(kind_of("spieler.dat"), S_IFSOCK); }},
    {"player_file_a_folder",
     [] {
         level_file_only();
         ASSERT_EQ(::mkdir("spieler.dat", 0755), 0);
     },
     5, "Runtime error 005 at 0001:0002.", [] { EXPECT_EQ(kind_of("spieler.dat"), S_IFDIR); }},
    // A shared player file that is not mounted: the link leads nowhere. The
    // creation's failure is reported, and nothing is made where it points.
    {"player_file_a_link_to_nowhere",
     [] {
         level_file_only();
         ASSERT_EQ(::symlink("share/spieler.dat", "spieler.dat"), 0);
     },
     5, "Runtime error 005 at 0001:0003.",
     [] {
         EXPECT_EQ(kind_of("spieler.dat"), S_IFLNK);
         EXPECT_FALSE(file_exists("share"));
     }},
    {"player_file_a_link_to_itself",
     [] {
         level_file_only();
         ASSERT_EQ(::symlink("spieler.dat", "spieler.dat"), 0);
     },
     3, "Runtime error 003 at 0001:0002.", [] { EXPECT_EQ(kind_of("spieler.dat"), S_IFLNK); }},
    // In a folder others may write, a link may have been planted there to aim
    // the game's writes at a file of the player's: it is refused, not followed.
    {"player_file_a_link_in_a_group_folder",
     [] {
         level_file_only();
         write_bytes("someones.dat", someones_file);
         ASSERT_EQ(::symlink("someones.dat", "spieler.dat"), 0);
         shared_folder(02770);
     },
     5, "Runtime error 005 at 0001:0002.", [] { EXPECT_EQ(read_file_bytes("someones.dat"), someones_file); }},
    {"level_file_a_link_in_a_folder_for_all",
     [] {
         testing::write_level_file({good_level()});
         ASSERT_EQ(::rename("trulen.dat", "levels.dat"), 0);
         ASSERT_EQ(::symlink("levels.dat", "trulen.dat"), 0);
         shared_folder(01777);
     },
     5, "Runtime error 005 at 0001:0001.", [] { EXPECT_FALSE(file_exists("spieler.dat")); }},
    // A folder only its owner may write keeps following links, for the
    // owner who links on purpose; so does a shared one for plain files.
    {"player_file_a_link_in_a_private_folder",
     [] {
         level_file_only();
         write_bytes("someones.dat", someones_file);
         ASSERT_EQ(::symlink("someones.dat", "spieler.dat"), 0);
         shared_folder(0755);
     },
     0, "", [] { EXPECT_EQ(read_file_bytes("someones.dat"), someones_file); }},
    {"plain_files_in_a_group_folder",
     [] {
         level_file_only();
         shared_folder(02775);
     },
     0, "", [] { EXPECT_EQ(read_file_bytes("spieler.dat").size(), 0u); }},
};

INSTANTIATE_TEST_SUITE_P(Start, StartWithFiles, ::testing::ValuesIn(start_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Every level checked at start -------------------------------------------

std::vector<LevelRecord> fifty_with_startless(int level) {
    std::vector<LevelRecord> levels(50, good_level());
    levels[level - 1] = startless_level();
    return levels;
}

std::vector<std::uint8_t> bytes_of(const std::vector<LevelRecord>& levels, std::size_t extra_bytes = 0) {
    std::vector<std::uint8_t> bytes;
    for (const LevelRecord& level : levels) bytes.insert(bytes.end(), level.begin(), level.end());
    bytes.resize(bytes.size() + extra_bytes, 0xFF);
    return bytes;
}

const StartCase level_cases[] = {
    {"forty_nine_levels", [] { write_bytes("trulen.dat", bytes_of(std::vector<LevelRecord>(49, good_level()))); }, 100,
     "Runtime error 100 at 0020:0005.", [] { EXPECT_FALSE(file_exists("spieler.dat")); }},
    {"forty_nine_levels_and_most_of_one",
     [] { write_bytes("trulen.dat", bytes_of(std::vector<LevelRecord>(49, good_level()), 113)); }, 100,
     "Runtime error 100 at 0020:0005.", [] { EXPECT_FALSE(file_exists("spieler.dat")); }},
    {"an_empty_level_file", [] { write_bytes("trulen.dat", {}); }, 100, "Runtime error 100 at 0020:0005.",
     [] { EXPECT_FALSE(file_exists("spieler.dat")); }},
    {"level_1_without_a_start", [] { write_bytes("trulen.dat", bytes_of(fifty_with_startless(1))); }, 201,
     "Runtime error 201 at 0020:0006.", [] { EXPECT_FALSE(file_exists("spieler.dat")); }},
    {"level_7_without_a_start", [] { write_bytes("trulen.dat", bytes_of(fifty_with_startless(7))); }, 201,
     "Runtime error 201 at 0020:0006.", [] { EXPECT_FALSE(file_exists("spieler.dat")); }},
    {"level_50_without_a_start", [] { write_bytes("trulen.dat", bytes_of(fifty_with_startless(50))); }, 201,
     "Runtime error 201 at 0020:0006.", [] { EXPECT_FALSE(file_exists("spieler.dat")); }},
    // Only the fifty levels count: a start-less record behind them, or a
    // broken-off tail, is never read.
    {"more_than_fifty_levels",
     [] {
         std::vector<LevelRecord> levels(50, good_level());
         levels.push_back(startless_level());
         write_bytes("trulen.dat", bytes_of(levels, 7));
     },
     0, "", [] { EXPECT_TRUE(file_exists("spieler.dat")); }},
};

INSTANTIATE_TEST_SUITE_P(LevelFile, StartWithFiles, ::testing::ValuesIn(level_cases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace trulen
