// The player file when things go wrong around it: a file that cannot grow, a
// broken last record, two games appending at once, a game killed right after
// a save, and a file the player may not write. Real files in a fresh folder;
// where a real process is needed (a size limit, a kill, another player's
// rights) the game's code runs in a forked child.
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "board/board.h"
#include "board/game_screen.h"
#include "console/console.h"
#include "file_faults.h"
#include "fixtures.h"
#include "players/player_file.h"
#include "players/ranking.h"
#include "scripted_device.h"

namespace trulen {
namespace {

using testing::become_nobody;
using testing::make_player;
using testing::mount_folder_read_only;
using testing::read_file_bytes;
using testing::ScriptedDevice;
using testing::TempFolder;

constexpr const char* player_file_name = "spieler.dat";

std::vector<std::uint8_t> bytes_of(const std::vector<PlayerRecord>& players) {
    std::vector<std::uint8_t> bytes;
    for (const PlayerRecord& player : players) {
        PlayerBytes record = encode_player(player);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

void write_bytes(const std::vector<std::uint8_t>& bytes) {
    FILE* out = std::fopen(player_file_name, "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    ASSERT_EQ(std::fclose(out), 0);
}

std::vector<PlayerBytes> records_of(const std::vector<std::uint8_t>& file) {
    std::vector<PlayerBytes> records(file.size() / player_record_size);
    for (std::size_t k = 0; k < records.size(); ++k)
        std::memcpy(records[k].data(), file.data() + k * player_record_size, player_record_size);
    return records;
}

// Opens the player file as the game does and points the console at `dev`.
void open_game_files(ScriptedDevice& dev, Access access = Access::ReadWrite) {
    set_console_device(&dev);
    set_video_mode(1);
    open_file(player_file, player_file_name, player_record_size, access, Place{0, 0});
}

// ---- Child processes ------------------------------------------------------

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::string read_all(int fd) {
    std::string text;
    char buffer[256];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

struct Child {
    pid_t pid = -1;
    int message_fd = -1;  // the child's words to the parent; read to its end
};

// Runs `body` in a child process, which ends with the status `body` answers
// (or the one its ProgramExit carries) and never returns into the test.
// What the child writes to the fd it is given arrives at `message_fd`.
Child start_child(const std::function<int(int message_fd)>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        int status = 99;
        try {
            status = body(pipe_fds[1]);
        } catch (const ProgramExit& exit) {
            status = exit.status;
        } catch (...) {
            status = 98;
        }
        ::_exit(status);
    }
    ::close(pipe_fds[1]);
    if (pid < 0) {
        ::close(pipe_fds[0]);
        return {};
    }
    return {pid, pipe_fds[0]};
}

struct Ending {
    int status = -1;  // the exit status, or -1 when a signal ended it
    int signal = 0;
    std::string message;
};

Ending wait_for(Child child) {
    Ending ending;
    ending.message = read_all(child.message_fd);
    ::close(child.message_fd);
    int raw = 0;
    while (::waitpid(child.pid, &raw, 0) < 0) {
        if (errno != EINTR) return ending;
    }
    if (WIFEXITED(raw)) ending.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) ending.signal = WTERMSIG(raw);
    return ending;
}

// The game's code in a child, on a scripted device: the report it gave, if
// any, is the child's message.
int run_reporting(int message_fd, const std::function<void(ScriptedDevice&)>& body) {
    ScriptedDevice dev;
    int status = 0;
    try {
        body(dev);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    for (const std::string& report : dev.reports) write_all(message_fd, report);
    return status;
}

// The next start of the game: the title, the demo stopped, the ranking list,
// and Esc at the login. Answers the exit status.
int start_and_leave(ScriptedDevice& dev) {
    testing::write_level_file({testing::level_from_text({"#####", "#@$.#", "#####"})});
    dev.enter().enter().esc();
    reset_program_state();
    return run_game(dev);
}

const PlayerRecord anna = make_player("Anna", 3, {230, 180}, 4711);
const PlayerRecord bert = make_player("Bert", 2, {310}, 815);
const PlayerRecord carla = make_player("Carla", 1, {}, 1234);

// ---- A file that cannot grow ----------------------------------------------

struct GrowCase {
    const char* name;
    rlim_t limit;         // the largest file the child may write
    std::int32_t number;  // where it saves: -1 appends a new player
    int status;           // its exit status
    const char* report;   // its report, or ""
    std::size_t records;  // whole records in the file afterwards
};

void PrintTo(const GrowCase& c, std::ostream* out) { *out << c.name; }

class CannotGrow : public ::testing::TestWithParam<GrowCase> {};

TEST_P(CannotGrow, SaveStopsWithoutBreakingTheFile) {
    const GrowCase& c = GetParam();
    TempFolder folder{TempFolder::entered};
    const std::vector<std::uint8_t> before = bytes_of({anna, bert});
    write_bytes(before);

    Ending ending = wait_for(start_child([&](int message_fd) {
        return run_reporting(message_fd, [&](ScriptedDevice& dev) {
            // The game ignores the signal, as it does on the terminal, so the write answers EFBIG.
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {
                c.limit, c.limit
            };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw ProgramExit{97};
            open_game_files(dev);
            player_number = c.number;
            save_player(c.number < 0 ? carla : make_player("Bert", 3, {310, 95}, 815));
        });
    }));
    EXPECT_EQ(ending.signal, 0);
    EXPECT_EQ(ending.status, c.status);
    EXPECT_EQ(ending.message, c.report);

    std::vector<std::uint8_t> after = read_file_bytes(player_file_name);
    ASSERT_EQ(after.size(), c.records * player_record_size) << "a broken record stayed behind";
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 128, after.begin())) << "Anna's record changed";
    if (c.status != 0) {
        EXPECT_EQ(after, before);
    }

    // The next start reads the file and lists both players.
    ScriptedDevice dev;
    EXPECT_EQ(start_and_leave(dev), 0);
    EXPECT_TRUE(dev.reports.empty()) << dev.reports.front();
    EXPECT_NE(testing::screen_line(3).find("Anna"), std::string::npos) << testing::screen_picture();
    EXPECT_NE(testing::screen_line(4).find("Bert"), std::string::npos) << testing::screen_picture();
}

INSTANTIATE_TEST_SUITE_P(
    PlayerFileFaults, CannotGrow,
    ::testing::Values(GrowCase{"no_byte_more", 256, -1, 101, "Runtime error 101 at 0040:0015.", 2},
                      GrowCase{"one_byte_more", 257, -1, 101, "Runtime error 101 at 0040:0015.", 2},
                      GrowCase{"one_byte_short", 383, -1, 101, "Runtime error 101 at 0040:0015.", 2},
                      // A stored player's record is rewritten in place: the limit does not touch it.
                      GrowCase{"rewrite_in_place", 256, 1, 0, "", 2}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- A broken last record -------------------------------------------------

struct BrokenCase {
    const char* name;
    std::function<void()> reader;
    const char* report;
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class BrokenLastRecord : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenLastRecord, StopsTheReaderWithError100) {
    TempFolder folder{TempFolder::entered};
    std::vector<std::uint8_t> bytes = bytes_of({anna, bert});
    bytes.resize(bytes.size() + 50, 0x41);  // a record broken off after 50 bytes
    write_bytes(bytes);
    ScriptedDevice dev;
    testing::set_up_board(dev);
    open_file(player_file, player_file_name, player_record_size, Access::ReadWrite, Place{0, 0});

    int status = -1;
    try {
        GetParam().reader();
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 100);
    ASSERT_EQ(dev.reports.size(), 1u);
    EXPECT_EQ(dev.reports[0], GetParam().report);
    EXPECT_EQ(read_file_bytes(player_file_name), bytes) << "reading changed the file";
}

INSTANTIATE_TEST_SUITE_P(
    PlayerFileFaults, BrokenLastRecord,
    ::testing::Values(BrokenCase{"find_player", [] { find_player(String10::from("Nobody")); },
                                 "Runtime error 100 at 0040:0002."},
                      BrokenCase{"show_ranking_list", [] { show_ranking_list(); }, "Runtime error 100 at 0041:0002."},
                      BrokenCase{"draw_game_screen", [] { draw_game_screen(1); }, "Runtime error 100 at 0021:0001."}),
    [](const auto& test) { return std::string(test.param.name); });

// Found at start, before the title: the sentence says how many whole records
// the file holds and the command that keeps them; the file stays as it is.
TEST(PlayerFileFaults, BrokenLastRecordStopsTheStartWithError100) {
    TempFolder folder{TempFolder::entered};
    std::vector<std::uint8_t> bytes = bytes_of({anna});
    bytes.push_back(0);
    write_bytes(bytes);
    ScriptedDevice dev;
    EXPECT_EQ(start_and_leave(dev), 100);
    ASSERT_EQ(dev.reports.size(), 1u);
    EXPECT_EQ(dev.reports[0], "Runtime error 100 at 0040:0023.");
    EXPECT_TRUE(dev.waits.empty()) << "the title was shown";
    ASSERT_EQ(dev.sentences.size(), 1u);
    EXPECT_NE(dev.sentences[0].find("129 Bytes"), std::string::npos) << dev.sentences[0];
    EXPECT_NE(dev.sentences[0].find("1 ganzen Datensatz"), std::string::npos) << dev.sentences[0];
    EXPECT_NE(dev.sentences[0].find("truncate -s 128 " + folder.path() + "/spieler.dat"), std::string::npos)
        << dev.sentences[0];
    EXPECT_EQ(read_file_bytes(player_file_name), bytes);
}

TEST(PlayerFileFaults, FindPlayerFindsARecordBeforeABrokenEnd) {
    // The scan stops at the match: the broken end is met by the next full scan.
    TempFolder folder{TempFolder::entered};
    std::vector<std::uint8_t> bytes = bytes_of({anna, bert});
    bytes.pop_back();  // g++ 12 under the sanitizers warns falsely on resize(size - 1)
    write_bytes(bytes);
    ScriptedDevice dev;
    open_game_files(dev);
    EXPECT_EQ(find_player(String10::from("Anna")), 0);
    EXPECT_TRUE(dev.reports.empty());
}

// ---- Two games appending at once ------------------------------------------

// Two games, each opening the file itself as two running games do, save a
// new player's record at the same moment, behind Anna's. Answers each
// child's status: 0 when it stored the record behind hers, 1 when the save
// was refused, 96 when it wrote over hers.
std::array<int, 2> save_at_once(const PlayerRecord (&records)[2]) {
    int go[2];
    if (::pipe(go) != 0) return {-1, -1};
    std::vector<Child> children;
    for (const PlayerRecord& record : records) {
        children.push_back(start_child([&](int) {
            ::close(go[1]);
            char ignored;
            while (::read(go[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            ScriptedDevice dev;
            open_game_files(dev);
            player_number = -1;
            if (!save_player(record)) return player_number == -1 ? 1 : 96;
            return player_number >= 1 ? 0 : 96;
        }));
    }
    ::close(go[0]);
    ::close(go[1]);  // both start now
    std::array<int, 2> statuses{-1, -1};
    for (std::size_t k = 0; k < 2; ++k)
        if (children[k].pid > 0) statuses[k] = wait_for(children[k]).status;
    return statuses;
}

TEST(PlayerFileFaults, TwoGamesAppendingAtOnceGiveTwoWholeRecords) {
    TempFolder folder{TempFolder::entered};
    // Many rounds, so that the two saves really meet: the same two children
    // without the file lock lose a record in about a third of the rounds.
    for (int round = 0; round < 25; ++round) {
        write_bytes(bytes_of({anna}));
        const PlayerRecord newcomers[2] = {make_player("Dora", 1, {}, 1), make_player("Emil", 1, {}, 2)};
        std::array<int, 2> statuses = save_at_once(newcomers);
        EXPECT_EQ(statuses, (std::array<int, 2>{0, 0})) << "round " << round;
        std::vector<PlayerBytes> records = records_of(read_file_bytes(player_file_name));
        ASSERT_EQ(read_file_bytes(player_file_name).size(), 3 * player_record_size) << "round " << round;
        EXPECT_EQ(records[0], encode_player(anna));
        bool dora_then_emil = records[1] == encode_player(newcomers[0]) && records[2] == encode_player(newcomers[1]);
        bool emil_then_dora = records[1] == encode_player(newcomers[1]) && records[2] == encode_player(newcomers[0]);
        EXPECT_TRUE(dora_then_emil || emil_then_dora) << "round " << round;
    }
}

// The same new name made at two terminals: both games save it at once. The
// look-up and the append are one step under the lock, so one of them stores
// it and the other is told, never writing.
TEST(PlayerFileFaults, TwoGamesStoringOneNewNameAtOnceStoreItOnce) {
    TempFolder folder{TempFolder::entered};
    for (int round = 0; round < 25; ++round) {
        write_bytes(bytes_of({anna}));
        const PlayerRecord twins[2] = {make_player("Dora", 1, {101}, 1), make_player("Dora", 1, {102}, 2)};
        std::array<int, 2> statuses = save_at_once(twins);
        ASSERT_TRUE((statuses[0] == 0 && statuses[1] == 1) || (statuses[0] == 1 && statuses[1] == 0))
            << "round " << round << ": " << statuses[0] << ", " << statuses[1];
        std::vector<std::uint8_t> file = read_file_bytes(player_file_name);
        ASSERT_EQ(file.size(), 2 * player_record_size) << "round " << round;
        std::vector<PlayerBytes> records = records_of(file);
        EXPECT_EQ(records[0], encode_player(anna));
        EXPECT_EQ(records[1], encode_player(twins[statuses[0] == 0 ? 0 : 1])) << "round " << round;
    }
}

// ---- Killed right after a save --------------------------------------------

class KilledAfterSave : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(KilledAfterSave, TheSavedRecordIsInTheFileWhole) {
    TempFolder folder{TempFolder::entered};
    write_bytes(bytes_of({anna, bert}));
    const std::int32_t number = GetParam();
    const PlayerRecord saved = number < 0 ? carla : make_player("Bert", 4, {310, 95, 170}, 815);
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    Child child = start_child([&](int message_fd) {
        ::close(hold[1]);
        ScriptedDevice dev;
        open_game_files(dev);
        player_number = number;
        save_player(saved);
        write_all(message_fd, "saved");
        char ignored;
        while (::read(hold[0], &ignored, 1) != 0) {  // until killed
        }
        return 95;
    });
    ::close(hold[0]);
    ASSERT_GT(child.pid, 0);
    char word[5];
    ASSERT_EQ(::read(child.message_fd, word, sizeof word), static_cast<ssize_t>(sizeof word));
    ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
    Ending ending = wait_for(child);
    ::close(hold[1]);
    EXPECT_EQ(ending.signal, SIGKILL);

    std::vector<std::uint8_t> file = read_file_bytes(player_file_name);
    ASSERT_EQ(file.size(), (number < 0 ? 3 : 2) * player_record_size);
    std::vector<PlayerBytes> records = records_of(file);
    EXPECT_EQ(records[0], encode_player(anna));
    EXPECT_EQ(records[number < 0 ? 2 : 1], encode_player(saved));
}

INSTANTIATE_TEST_SUITE_P(PlayerFileFaults, KilledAfterSave, ::testing::Values(-1, 1),
                         [](const auto& test) { return std::string(test.param < 0 ? "new_player" : "stored_player"); });

// ---- A file the player may not write --------------------------------------

// The child's way of making spieler.dat unwritable for itself; answers 0, or
// `cannot_set_up` where this machine does not allow it.
constexpr int cannot_set_up = 77;

struct ReadOnlyCase {
    const char* name;
    int (*make_read_only)(const std::string& folder);
};

// Another user's file the player may read but not write. Root may write
// whatever the mode says, so as root the child takes the rights of "nobody".
int as_another_user(const std::string&) {
    if (::chmod(player_file_name, 0444) != 0) return cannot_set_up;
    if (!become_nobody()) return cannot_set_up;
    return ::access(player_file_name, W_OK) == 0 ? cannot_set_up : 0;
}

// The folder bound read-only onto itself in a mount namespace of the child's
// own (root only): the open for writing gives EROFS.
int on_a_read_only_mount(const std::string& folder) {
    if (!mount_folder_read_only(folder)) return cannot_set_up;
    return ::access(player_file_name, W_OK) == 0 ? cannot_set_up : 0;
}

void PrintTo(const ReadOnlyCase& c, std::ostream* out) { *out << c.name; }

class ReadOnlyPlayerFile : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyPlayerFile, StopsTheStartWithAReportAndLeavesTheFile) {
    TempFolder folder{TempFolder::entered};
    const std::vector<std::uint8_t> before = bytes_of({anna, bert});
    write_bytes(before);
    testing::write_level_file({testing::level_from_text({"#####", "#@$.#", "#####"})});
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);

    Ending ending = wait_for(start_child([&](int message_fd) {
        if (int failure = GetParam().make_read_only(folder.path()); failure != 0) return failure;
        return run_reporting(message_fd, [](ScriptedDevice& dev) {
            dev.enter().enter().esc();
            if (int status = run_game(dev); status != 0) throw ProgramExit{status};
        });
    }));
    if (ending.status == cannot_set_up) GTEST_SKIP() << "this machine cannot make the file read-only this way";
    EXPECT_EQ(ending.status, 5) << ending.message;
    EXPECT_EQ(ending.message, "Runtime error 005 at 0001:0002.");
    EXPECT_EQ(read_file_bytes(player_file_name), before);
}

INSTANTIATE_TEST_SUITE_P(PlayerFileFaults, ReadOnlyPlayerFile,
                         ::testing::Values(ReadOnlyCase{"another_users_file", as_another_user},
                                           ReadOnlyCase{"read_only_mount", on_a_read_only_mount}),
                         [](const auto& test) { return std::string(test.param.name); });

// A file that cannot be written after the game has opened it: a descriptor
// opened for reading only, so every write fails (EBADF).
TEST(PlayerFileFaults, ASaveThatCannotWriteStopsWithAReportAndLeavesTheFile) {
    TempFolder folder{TempFolder::entered};
    const std::vector<std::uint8_t> before = bytes_of({anna, bert});
    write_bytes(before);
    ScriptedDevice dev;
    open_game_files(dev, Access::ReadOnly);
    player_number = -1;
    int status = -1;
    try {
        save_player(carla);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 6);
    ASSERT_EQ(dev.reports.size(), 1u);
    EXPECT_EQ(dev.reports[0], "Runtime error 006 at 0040:0015.");
    EXPECT_EQ(read_file_bytes(player_file_name), before);
}

}  // namespace
}  // namespace trulen
