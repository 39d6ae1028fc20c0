// The machine's one player file, reached only through the game program
// installed setgid games: made users play into it one after the other and at
// once; none of them can read, append to or empty it by hand, reach the
// game's descriptor of it, or aim the game's group at a file of their
// choosing (a link, an argument, a sound configuration).
//
// Runs as root on the machine itself, with users made for the test, a copy
// of the built game program setgid games, and the compiled-in player file
// made as an install makes it; skips, saying why, where that cannot be had.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixtures.h"
#include "machine.h"
#include "pty_session.h"

namespace trulen::e2e {
namespace {

namespace fs = std::filesystem;

const std::string machine_file = TRULEN_MACHINE_PLAYER_FILE;

// Runs `action` in a child that has become `user` (with only the user's own
// group); answers the errno it reports, 0 for success.
int as_user(uid_t user, gid_t group, const std::function<int()>& action) {
    pid_t pid = ::fork();
    if (pid < 0) return errno;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) ::_exit(255);
        ::_exit(action());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return errno;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

int errno_of(int result) { return result < 0 ? errno : 0; }

mode_t mode_of_path(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The numbers on the "Gid:" line of a process (real, effective, saved, file
// system) and on its "Groups:" line.
std::vector<std::vector<long>> group_ids(pid_t pid) {
    std::istringstream status(file_text("/proc/" + std::to_string(pid) + "/status"));
    std::vector<std::vector<long>> ids;
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Gid:", 0) != 0 && line.rfind("Groups:", 0) != 0) continue;
        std::istringstream numbers(line.substr(line.find(':') + 1));
        ids.emplace_back();
        for (long id = 0; numbers >> id;) ids.back().push_back(id);
    }
    return ids;
}

class MachineFile : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the machine's player file and made users need root";
        lock_.emplace();
        games_ = games_group();
        if (games_ == static_cast<gid_t>(-1)) GTEST_SKIP() << "the machine has no group games";
        change_mode(root_.path(), 0755);  // the players reach the program and their homes
        users_.emplace(std::vector<std::string>{"trulentest1", "trulentest2"}, root_.path());
        if (!users_->failure().empty()) GTEST_SKIP() << users_->failure();
        scores_.emplace(machine_file);
        if (!scores_->failure().empty()) GTEST_SKIP() << scores_->failure();

        game_ = root_.file("trulen");
        write_file(game_, read_file(TRULEN_GAME_BINARY));
        change_owner(game_, 0, games_);
        change_mode(game_, 02755);
        if (!can_run_as(game_, users_->uid(0), users_->gid(0)))
            GTEST_SKIP() << "the players cannot reach " << game_ << ": a folder above it is closed to others";
        levels_ = root_.file("trulen.dat");
        write_file(levels_, fixture_level_file());
        change_mode(levels_, 0644);
    }

    // A game of user `i` as the installed launcher starts it for the machine.
    SessionOptions machine_game(std::size_t i, std::vector<std::string> arguments = {}) const {
        SessionOptions options;
        options.program = game_;
        options.arguments =
            arguments.empty() ? std::vector<std::string>{"--level-file", levels_, "--machine-player-file"} : arguments;
        options.working_folder = users_->home(i);
        options.run_as_user = users_->uid(i);
        options.run_as_group = users_->gid(i);
        options.environment = {"HOME=" + users_->home(i), "TRULEN_SOUND=off"};
        return options;
    }

    // A file of group games with bytes of its own, that no player may write.
    std::string games_file(const std::string& name, mode_t mode) {
        std::string path = root_.file(name);
        write_file(path, precious_);
        change_owner(path, 0, games_);
        change_mode(path, mode);
        return path;
    }

    TempFolder root_;
    std::optional<MachineLock> lock_;
    std::optional<MadeUsers> users_;
    std::optional<MachinePlayerFile> scores_;
    gid_t games_ = 0;
    std::string game_;
    std::string levels_;
    const std::vector<std::uint8_t> precious_ = {'m', 'i', 'n', 'e', '\n'};
};

// Two players, one after the other and then at once: one ranking list.
TEST_F(MachineFile, PlayersOfTwoAccountsShareOneRankingList) {
    struct Turn {
        std::size_t user;
        const char* name;
    };
    for (const Turn& turn : {Turn{0, "Anna"}, Turn{1, "Ben"}}) {
        SCOPED_TRACE(turn.name);
        PtySession session(machine_game(turn.user));
        ASSERT_TRUE(pass_title_and_demo(session));
        if (turn.user == 1) {
            EXPECT_TRUE(session.screen_contains("Anna")) << "one ranking list:\n" << session.dump();
        }
        ASSERT_TRUE(log_in_new_player(session, turn.name, "4711"));
        ASSERT_TRUE(leave_level_and_end(session));
    }
    {
        PtySession first(machine_game(0));
        PtySession second(machine_game(1));
        ASSERT_TRUE(pass_title_and_demo(first));
        ASSERT_TRUE(pass_title_and_demo(second));
        ASSERT_TRUE(log_in_new_player(first, "Cora", "1111"));
        ASSERT_TRUE(log_in_new_player(second, "Dirk", "2222"));
        ASSERT_TRUE(leave_level_and_end(first));
        ASSERT_TRUE(leave_level_and_end(second));
    }
    std::vector<std::string> names;
    for (const PlayerRecord& record : stored_players(machine_file))
        names.emplace_back(reinterpret_cast<const char*>(record.name.chars.data()), record.name.length);
    EXPECT_EQ(names, (std::vector<std::string>{"Anna", "Ben", "Cora", "Dirk"}));
    PtySession session(machine_game(1));
    ASSERT_TRUE(pass_title_and_demo(session));
    for (const char* name : {"Anna", "Ben", "Cora", "Dirk"}) EXPECT_TRUE(session.screen_contains(name)) << name;

    struct stat st {};
    ASSERT_EQ(::stat(machine_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, games_);
    EXPECT_EQ(st.st_mode & 07777, 0660u) << "the file as made, never made anew";
}

// By hand a player can neither read, append to nor empty the machine's file,
// and while a game runs its descriptor stays out of reach: the process has
// only the player's groups, its /proc/<pid>/fd cannot be opened, and no
// debugger of the player's can attach.
TEST_F(MachineFile, APlayerReachesTheFileOnlyThroughTheGame) {
    uid_t anna = users_->uid(0);
    gid_t annas = users_->gid(0);
    struct Attempt {
        const char* what;
        std::function<int()> action;
    };
    const std::vector<Attempt> attempts = {
        {"read", [] { return errno_of(::open(machine_file.c_str(), O_RDONLY)); }},
        {"append", [] { return errno_of(::open(machine_file.c_str(), O_WRONLY | O_APPEND)); }},
        {"empty", [] { return errno_of(::truncate(machine_file.c_str(), 0)); }},
        {"replace", [] { return errno_of(::rename(machine_file.c_str(), (machine_file + ".x").c_str())); }},
    };
    for (const Attempt& attempt : attempts) EXPECT_EQ(as_user(anna, annas, attempt.action), EACCES) << attempt.what;

    PtySession session(machine_game(0));
    ASSERT_TRUE(shows_text_at(session, 4, 13, "Das sind Sie -> @ !"));
    pid_t pid = session.pid();
    long own = static_cast<long>(annas);
    EXPECT_EQ(group_ids(pid), (std::vector<std::vector<long>>{{own, own, own, own}, {}}))
        << "the player's own group as real, effective, saved and file system group, and no other";
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    EXPECT_EQ(as_user(anna, annas, [&] { return errno_of(::open(fds.c_str(), O_RDONLY | O_DIRECTORY)); }), EACCES);
    for (int fd = 0; fd < 16; ++fd) {
        std::string entry = fds + "/" + std::to_string(fd);
        EXPECT_NE(as_user(anna, annas, [&] { return errno_of(::open(entry.c_str(), O_RDWR)); }), 0) << entry;
    }
    EXPECT_EQ(as_user(anna, annas,
                      [&] { return errno_of(static_cast<int>(::ptrace(PTRACE_ATTACH, pid, nullptr, nullptr))); }),
              EPERM);
    EXPECT_TRUE(session.running()) << "the attempts did not end the game";
    session.signal(SIGTERM);
    EXPECT_TRUE(ends_with_status(session, 255));
    EXPECT_EQ(read_file(machine_file).size(), 0u);
}

// Started with its standard streams closed, the program would get the
// machine's file as one of them, and its screen and reports would be written
// into it; they are put on /dev/null first.
TEST_F(MachineFile, StartedWithItsStandardStreamsClosedItWritesNothingIntoTheFile) {
    if (shell("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv (util-linux) is missing";
    std::string as_anna = "setpriv --reuid=" + std::to_string(users_->uid(0)) +
                          " --regid=" + std::to_string(users_->gid(0)) + " --clear-groups ";
    std::string game = as_anna + "'" + game_ + "' --level-file '" + levels_ + "' --machine-player-file";
    for (const char* closed : {"<&- >&- 2>&-", ">&-", "2>&-", "<&-"}) {
        SCOPED_TRACE(closed);
        EXPECT_NE(shell("sh -c \"exec " + game + " " + closed + "\" 2>/dev/null"), 0) << "no terminal: it stops";
        EXPECT_EQ(read_file(machine_file).size(), 0u);
    }
}

// Names the player chooses are opened as the player, never with the group:
// a player file in the start folder that is a link to a file of group games,
// or a level file of the group named as the argument, is refused with error 5
// and the file is never written.
TEST_F(MachineFile, NamesThePlayerChoosesNeverGetTheGroup) {
    std::string target = games_file("games-only", 0660);
    std::string levels_of_games = games_file("games-levels", 0640);
    write_file(levels_of_games, fixture_level_file());
    std::string folder = users_->home(0) + "/game";
    fs::create_directories(folder);
    write_file(folder + "/trulen.dat", fixture_level_file());
    fs::create_symlink(target, folder + "/spieler.dat");
    for (const std::string& path : {folder, folder + "/trulen.dat"}) change_owner(path, users_->uid(0), users_->gid(0));
    ASSERT_EQ(::lchown((folder + "/spieler.dat").c_str(), users_->uid(0), users_->gid(0)), 0);

    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
    };
    const std::vector<Case> cases = {
        {"the player file in the start folder, a link", {"--level-file", "trulen.dat"}, 5},
        {"the level file named as the argument", {"--level-file", levels_of_games, "--machine-player-file"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionOptions options = machine_game(0, c.arguments);
        options.working_folder = folder;
        PtySession session(options);
        EXPECT_TRUE(ends_with_status(session, c.status)) << session.dump();
    }
    // With the machine's file asked for, the link beside it is not even looked at.
    SessionOptions options = machine_game(0, {"--level-file", "trulen.dat", "--machine-player-file"});
    options.working_folder = folder;
    {
        PtySession session(options);
        ASSERT_TRUE(pass_title_and_demo(session));
        ASSERT_TRUE(log_in_new_player(session, "Anna", "1234"));
        ASSERT_TRUE(leave_level_and_end(session));
    }
    EXPECT_EQ(read_file(target), precious_);
    EXPECT_EQ(read_file(machine_file).size(), 128u);
}

// The sound library reads the player's own configuration, which may load a
// library of the player's or start a program: the library is loaded with the
// player's group alone, and the program inherits no descriptor of the
// machine's file.
TEST_F(MachineFile, ASoundConfigurationInTheHomeGetsNeitherTheGroupNorTheFile) {
    std::string home = users_->home(0);
    std::string probe = root_.file("sound-probe.so");
    write_file(probe, read_file(TRULEN_SOUND_PROBE));
    change_mode(probe, 0755);
    std::string fds = home + "/fds";
    struct Case {
        const char* what;
        std::string configuration;
        std::string told;
        const char* player;
    };
    const std::vector<Case> cases = {
        {"a library it loads", "pcm_type.trulenprobe { lib \"" + probe + "\" }\npcm.!default { type trulenprobe }\n",
         home + "/sound-probe", "Anna"},
        {"a program it starts",
         "pcm.!default { type file\n slave.pcm \"null\"\n format \"raw\"\n file \"|ls -l /proc/self/fd/ >" + fds +
             "; cat >/dev/null\" }\n",
         fds, "Ben"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(home + "/.asoundrc") << c.configuration;
        SessionOptions options = machine_game(0);
        options.environment = {"HOME=" + home, "TRULEN_SOUND=on"};
        PtySession session(options);
        ASSERT_TRUE(pass_title_and_demo(session));
        ASSERT_TRUE(log_in_new_player(session, c.player, "1234"));
        for (int step = 0; step < 3; ++step) session.send(keys::right);  // level 1 solved: its tones
        ASSERT_TRUE(shows_text(session, "GESCHAFFT"));
        bool told = session.wait_until([&] { return fs::exists(c.told) && fs::file_size(c.told) > 0; });
        session.signal(SIGTERM);
        EXPECT_TRUE(ends_with_status(session, 255));
        if (!told) GTEST_SKIP() << "the sound library never followed the configuration (built without sound?)";
    }
    std::string own = std::to_string(users_->gid(0));
    EXPECT_EQ(file_text(home + "/sound-probe"), own + " " + own + " " + own + "\n")
        << "real, effective and saved group";
    std::string listed = file_text(fds);
    EXPECT_EQ(listed.find("spieler.dat"), std::string::npos) << listed;
    EXPECT_NE(listed.find("/dev/"), std::string::npos) << "the program's own descriptors are listed: " << listed;
}

PlayerRecord player(const char* name, std::uint8_t highest_level, std::uint16_t pin) {
    PlayerRecord record;
    record.name.assign(name);
    record.highest_level = highest_level;
    record.best_score[1] = 100;
    record.pin_code = pin;
    return record;
}

std::vector<std::uint8_t> player_file_bytes(const std::vector<PlayerRecord>& records) {
    std::vector<std::uint8_t> bytes;
    for (const PlayerRecord& record : records) {
        PlayerBytes encoded = encode_player(record);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    return bytes;
}

// The administrator brings the players of an old per-account file in: whole
// records, in order, a name already there left out (also one doubled in the
// old file); a damaged old file adds nothing; a player may not do it at all.
TEST_F(MachineFile, TheAdministratorBringsInAnOldPlayerFile) {
    if (shell("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv (util-linux) is missing";
    std::vector<PlayerRecord> machine = {player("Anna", 3, 1111)};
    write_file(machine_file, player_file_bytes(machine));
    std::vector<PlayerRecord> old = {player("Eva", 7, 2222), player("Anna", 9, 3333), player("Eva", 2, 4444),
                                     player("Finn", 1, 5555)};
    std::string old_file = users_->home(0) + "/old-spieler.dat";
    write_file(old_file, player_file_bytes(old));
    std::vector<std::uint8_t> damaged = player_file_bytes(old);
    damaged.resize(damaged.size() - 1);
    std::string damaged_file = root_.file("damaged.dat");
    write_file(damaged_file, damaged);
    std::string out = root_.file("out"), err = root_.file("err");
    auto import = [&](const std::string& as, const std::string& file) {
        return shell(as + "'" + game_ + "' --import '" + file + "' >'" + out + "' 2>'" + err + "'");
    };
    std::string anna = "setpriv --reuid=" + std::to_string(users_->uid(0)) +
                       " --regid=" + std::to_string(users_->gid(0)) + " --clear-groups ";

    EXPECT_EQ(import(anna, old_file), 5) << "a player may not: " << file_text(err);
    EXPECT_EQ(import("", damaged_file), 100) << file_text(err);
    EXPECT_EQ(read_file(machine_file), player_file_bytes(machine)) << "nothing added";

    ASSERT_EQ(import("", old_file), 0) << file_text(err);
    EXPECT_EQ(file_text(out), "trulen: 2 Spieler hinzugefuegt, 2 schon vorhanden und ausgelassen.\n");
    EXPECT_EQ(read_file(machine_file), player_file_bytes({machine[0], old[0], old[3]}));
    ASSERT_EQ(import("", old_file), 0) << "a second time adds nothing: " << file_text(err);
    EXPECT_EQ(read_file(machine_file).size(), 3 * player_record_size);

    PtySession session(machine_game(1));
    ASSERT_TRUE(pass_title_and_demo(session));
    EXPECT_TRUE(session.screen_contains("Eva")) << session.dump();
    session.send("Eva");
    session.send(keys::enter);
    EXPECT_TRUE(shows_text(session, "Ihre Geheimzahl ein:")) << "Eva is known";
}

// Takes away, at the end, the machine's player file and the folders above it
// that were not there at the start: what an install by root makes and its
// uninstall keeps.
class MadeByTheInstall {
public:
    explicit MadeByTheInstall(const std::string& file) : file_(file) {
        for (fs::path f = fs::path(file).parent_path(); !fs::exists(f); f = f.parent_path()) missing_.push_back(f);
    }
    ~MadeByTheInstall() {
        std::error_code ignored;
        fs::remove(file_, ignored);
        for (const fs::path& folder : missing_) fs::remove(folder, ignored);  // innermost first; only when empty
    }

private:
    std::string file_;
    std::vector<fs::path> missing_;
};

// `sudo cmake --install` into /usr/local does as the package does: the
// program setgid games, the machine's file made and kept; the installed
// command plays every account into it. Done on the machine itself, and only
// where nothing of the game is installed there yet.
TEST(MachineInstall, AnInstallByRootIntoUsrLocalKeepsOnePlayerFileForTheMachine) {
    if (::geteuid() != 0) GTEST_SKIP() << "installing into /usr/local needs root";
    MachineLock lock;
    const std::string prefix = "/usr/local";
    for (const std::string& path : {prefix + "/bin/trulen", prefix + "/libexec/trulen", machine_file})
        if (fs::exists(fs::symlink_status(path))) GTEST_SKIP() << path << " exists: the machine has the game already";
    gid_t games = games_group();
    if (games == static_cast<gid_t>(-1)) GTEST_SKIP() << "the machine has no group games";
    TempFolder homes;
    change_mode(homes.path(), 0755);
    MadeUsers users({"trulentest1", "trulentest2"}, homes.path());
    if (!users.failure().empty()) GTEST_SKIP() << users.failure();

    MadeByTheInstall made(machine_file);
    std::string install = std::string("'") + TRULEN_CMAKE_COMMAND + "' --install '" + TRULEN_BINARY_DIR +
                          "' --prefix " + prefix + " >/dev/null";
    std::string uninstall = std::string("'") + TRULEN_CMAKE_COMMAND + "' -DPREFIX=" + prefix + " -P '" +
                            TRULEN_BINARY_DIR + "/uninstall.cmake' >/dev/null";
    ASSERT_EQ(shell("umask 077 && " + install), 0);
    struct Uninstall {
        std::string command;
        ~Uninstall() { shell(command); }
    } at_the_end{uninstall};

    struct Made {
        std::string path;
        mode_t mode;
    };
    for (const Made& m : {Made{prefix + "/libexec/trulen/trulen", 02755},
                          Made{fs::path(machine_file).parent_path().string(), 0755}, Made{machine_file, 0660}}) {
        SCOPED_TRACE(m.path);
        struct stat st {};
        ASSERT_EQ(::lstat(m.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, m.mode);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, games);
    }
    if (!can_run_as(prefix + "/bin/trulen", users.uid(0), users.gid(0)))
        GTEST_SKIP() << "the players cannot reach " << prefix << "/bin/trulen";

    for (std::size_t i : {0u, 1u}) {
        SessionOptions options;
        options.program = prefix + "/bin/trulen";
        options.working_folder = users.home(i);
        options.run_as_user = users.uid(i);
        options.run_as_group = users.gid(i);
        options.environment = {"HOME=" + users.home(i), "XDG_DATA_HOME=", "TRULEN_DIR=", "TRULEN_SOUND=off"};
        PtySession session(options);
        ASSERT_TRUE(pass_title_and_demo(session));
        if (i == 1) {
            EXPECT_TRUE(session.screen_contains("Anna")) << session.dump();
        }
        ASSERT_TRUE(log_in_new_player(session, i == 0 ? "Anna" : "Ben", "4711"));
        ASSERT_TRUE(leave_level_and_end(session));
        EXPECT_FALSE(fs::exists(users.home(i) + "/.local/share/trulen")) << "no folder of the player's";
    }
    std::vector<std::uint8_t> scores = read_file(machine_file);
    EXPECT_EQ(scores.size(), 2 * player_record_size);

    ASSERT_EQ(shell(install), 0);
    EXPECT_EQ(read_file(machine_file), scores) << "a reinstall keeps the players";
    EXPECT_EQ(mode_of_path(prefix + "/libexec/trulen/trulen"), 02755u);
    ASSERT_EQ(shell(uninstall), 0);
    at_the_end.command = "true";
    EXPECT_FALSE(fs::exists(prefix + "/bin/trulen"));
    EXPECT_EQ(read_file(machine_file), scores) << "the uninstall keeps the players";
}

}  // namespace
}  // namespace trulen::e2e
