// The game as a player gets it: installed into a prefix, started through the
// launcher from any folder, the installed level file read where it is and the
// scores in the player's own game folder; and the Debian package built,
// installed and started the same way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "commands.h"
#include "e2e_fixtures.h"
#include "machine.h"
#include "pty_session.h"
#include "run_program.h"

namespace trulen::e2e {
namespace {

namespace fs = std::filesystem;

const std::string source_dir = TRULEN_SOURCE_DIR;

// A level file that is neither the installed one nor the tests' usual one.
std::vector<std::uint8_t> own_level_file() { return level_file_bytes({second_corridor_level(), corridor_level()}); }

// Width and height from a PNG's header (its IHDR, which comes first).
std::pair<unsigned, unsigned> png_size(const std::string& path) {
    std::vector<std::uint8_t> bytes = read_file(path);
    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 24 || !std::equal(std::begin(signature), std::end(signature), bytes.begin())) return {0, 0};
    auto at = [&](std::size_t i) {
        return unsigned(bytes[i]) << 24 | unsigned(bytes[i + 1]) << 16 | unsigned(bytes[i + 2]) << 8 | bytes[i + 3];
    };
    return {at(16), at(20)};
}

// `man --warnings` of an installed page: no warning, and the page there.
::testing::AssertionResult renders_cleanly(const std::string& manual_folder, const std::string& section,
                                           const std::string& page, const std::string& expected_text) {
    Outcome o = run({"man", "--warnings", section, page}, {"MANPATH=" + manual_folder, "MANWIDTH=80", "MANPAGER=cat",
                                                           "PAGER=cat", "LC_ALL=C.UTF-8", "MANOPT"});
    std::string name = page + "(" + section + ")";
    if (o.status != 0 || !o.err.empty()) return ::testing::AssertionFailure() << name << ": " << describe(o);
    if (o.out.find(expected_text) == std::string::npos)
        return ::testing::AssertionFailure() << name << " lacks \"" << expected_text << "\":\n" << o.out;
    return ::testing::AssertionSuccess();
}

// Runs `argv` under umask 077, the strictest an installer or packager may have.
Outcome run_with_umask_077(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"sh", "-c", "umask 077 && exec \"$@\"", "sh"});
    return run(argv);
}

Outcome install_with_umask_077(const std::string& prefix) {
    return run_with_umask_077({TRULEN_CMAKE_COMMAND, "--install", TRULEN_BINARY_DIR, "--prefix", prefix});
}

// What is wrong with the modes under `top`: folders must be 0755, files
// 0644, or 0755 where `executable` says so.
std::string wrong_modes(const std::string& top, const std::function<bool(const std::string&)>& executable) {
    std::string wrong;
    auto check = [&](const fs::path& path) {
        mode_t mode = mode_of(path.string());
        mode_t expected = fs::is_directory(path) ? 0755 : executable(path.string()) ? 0755 : 0644;
        char octal[16];
        std::snprintf(octal, sizeof octal, " %04o\n", static_cast<unsigned>(mode));
        if (mode != expected) wrong += path.string() + octal;
    };
    check(top);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) check(entry.path());
    return wrong;
}

// ---- The installation under test -------------------------------------------------

// Installs the build into a fresh prefix. The player's home, and a folder to
// start from that is not the game folder, are made beside it.
class InstalledGame : public ::testing::Test {
protected:
    void SetUp() override {
        Outcome o = install_with_umask_077(prefix());
        ASSERT_EQ(o.status, 0) << describe(o);
        // A build configured for the Debian layout installs there instead.
        bool debian = file_exists(prefix() + "/games/trulen");
        launcher_ = prefix() + (debian ? "/games/trulen" : "/bin/trulen");
        installed_levels_ = prefix() + "/share/games/trulen/trulen.dat";
        game_ = prefix() + "/libexec/trulen/trulen";
        ASSERT_TRUE(file_exists(launcher_));
        ASSERT_TRUE(file_exists(game_));
        if (file_exists(source_dir + "/data/trulen.dat")) {
            ASSERT_TRUE(file_exists(installed_levels_)) << "the level file was not installed";
            EXPECT_EQ(read_file(installed_levels_), read_file(source_dir + "/data/trulen.dat"));
        } else {
            // Until the real levels are there, the installation gets the tests' own.
            fs::create_directories(fs::path(installed_levels_).parent_path());
            write_file(installed_levels_, fixture_level_file());
        }
        fs::create_directories(home());
        fs::create_directories(elsewhere());
    }

    std::string prefix() const { return root_.file("prefix"); }
    std::string home() const { return root_.file("home"); }
    std::string elsewhere() const { return root_.file("elsewhere"); }
    std::string player_folder() const { return home() + "/.local/share/trulen"; }

    // The launcher in a terminal, started in `elsewhere()`, with a home of
    // its own and nothing else that chooses a game folder, unless `changes` say so.
    SessionOptions launch(std::vector<std::string> changes = {}, int columns = 80, int rows = 24) const {
        SessionOptions options;
        options.program = launcher_;
        options.working_folder = elsewhere();
        options.columns = columns;
        options.rows = rows;
        auto set = [&](const std::string& name, const std::string& value) {
            for (const std::string& c : changes)
                if (c.rfind(name + "=", 0) == 0) return;
            changes.push_back(name + "=" + value);
        };
        set("HOME", home());
        set("XDG_DATA_HOME", "");
        set("TRULEN_DIR", "");
        options.environment = changes;
        return options;
    }

    TempFolder root_;
    std::string launcher_;
    std::string game_;
    std::string installed_levels_;
};

// The whole way of a new player: the folder is made and the scores kept
// there, the level file read where it was installed; the next start, from
// another folder, finds the player.
TEST_F(InstalledGame, FirstStartMakesThePlayersFolderAndTheNextStartFindsThePlayerThere) {
    {
        PtySession session(launch());
        ASSERT_TRUE(pass_title_and_demo(session));
        ASSERT_TRUE(log_in_new_player(session, "Anna", "1234"));
        ASSERT_TRUE(leave_level_and_end(session));  // leaves level 1 with its first score, which is stored
        ASSERT_TRUE(terminal_given_back(session));
    }
    ASSERT_TRUE(fs::is_directory(player_folder()));
    EXPECT_EQ(mode_of(player_folder()), 0700u) << "the game folder is the player's alone";
    EXPECT_FALSE(file_exists(player_folder() + "/trulen.dat")) << "the levels are never copied";
    ASSERT_EQ(read_file(player_folder() + "/spieler.dat").size(), 128u);
    EXPECT_TRUE(fs::is_empty(elsewhere())) << "nothing is written where the game is started from";

    std::string second_start = root_.file("somewhere-else");
    fs::create_directories(second_start);
    SessionOptions options = launch();
    options.working_folder = second_start;
    PtySession session(options);
    ASSERT_TRUE(pass_title_and_demo(session));
    EXPECT_TRUE(session.screen_contains("Anna")) << "the ranking list:\n" << session.dump();
    session.send("Anna");
    session.send(keys::enter);
    ASSERT_TRUE(shows_text(session, "Ihre Geheimzahl ein:")) << "Anna is known";
    session.send("1234");
    ASSERT_TRUE(shows_text_at(session, 3, 18, "Anna"));
    ASSERT_TRUE(leave_level_and_end(session));
    EXPECT_EQ(read_file(player_folder() + "/spieler.dat").size(), 128u) << "one player, kept";
    EXPECT_TRUE(fs::is_empty(second_start));
}

// Which folder the game runs in. The player file is made before the title
// shows, so the title is enough; a signal to the started process must reach
// the game itself (the launcher replaced itself with it) and give 255.
TEST_F(InstalledGame, GameFolderComesFromTheEnvironment) {
    std::string shared = root_.file("shared");
    fs::create_directories(shared);
    struct Case {
        const char* what;
        std::vector<std::string> changes;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME", {"XDG_DATA_HOME=" + root_.file("data")}, root_.file("data") + "/trulen"},
        {"a relative XDG_DATA_HOME is ignored", {"XDG_DATA_HOME=data"}, player_folder()},
        {"TRULEN_DIR before XDG_DATA_HOME", {"TRULEN_DIR=" + shared, "XDG_DATA_HOME=" + root_.file("data")}, shared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession session(launch(c.changes));
        ASSERT_TRUE(shows_text_at(session, 4, 13, "Das sind Sie -> @ !"));
        EXPECT_TRUE(file_exists(c.folder + "/spieler.dat"));
        EXPECT_FALSE(file_exists(c.folder + "/trulen.dat")) << "the levels are never copied";
        session.signal(SIGTERM);
        EXPECT_TRUE(ends_with_status(session, 255));
        EXPECT_TRUE(terminal_given_back(session));
    }
    EXPECT_FALSE(file_exists(elsewhere() + "/data")) << "a relative XDG_DATA_HOME makes nothing";
}

// Level 1 of the level file the session shows: the second corridor (its
// crate at column 4) of `own_level_file`, or the installed level file's.
bool plays_own_levels(PtySession& session) { return session.cell(4, 2) == U'#'; }

// The installed levels are read in place, so an upgrade's levels reach every
// player at once: a level file left in the player's folder by an earlier
// release (which copied it there) is neither played nor touched. Levels of
// one's own are played from a folder named by TRULEN_DIR.
TEST_F(InstalledGame, TheInstalledLevelsArePlayedUnlessTrulenDirHoldsOwnOnes) {
    fs::create_directories(player_folder());
    write_file(player_folder() + "/trulen.dat", own_level_file());
    write_file(installed_levels_, fixture_level_file());  // the next release's levels
    {
        PtySession session(launch());
        ASSERT_TRUE(pass_title_and_demo(session));
        ASSERT_TRUE(log_in_new_player(session, "Ben", "0000"));
        EXPECT_FALSE(plays_own_levels(session)) << session.dump();
        ASSERT_TRUE(leave_level_and_end(session));
    }
    EXPECT_EQ(read_file(player_folder() + "/trulen.dat"), own_level_file()) << "left alone";

    std::string own = root_.file("own");
    fs::create_directories(own);
    write_file(own + "/trulen.dat", own_level_file());
    PtySession session(launch({"TRULEN_DIR=" + own}));
    ASSERT_TRUE(pass_title_and_demo(session));
    ASSERT_TRUE(log_in_new_player(session, "Ben", "0000"));
    EXPECT_TRUE(plays_own_levels(session)) << session.dump();
    ASSERT_TRUE(leave_level_and_end(session));
    EXPECT_EQ(read_file(own + "/trulen.dat"), own_level_file());
    EXPECT_EQ(read_file(own + "/spieler.dat").size(), 128u);
}

// Installed into the player's own ~/.local, the install and the game folder
// stay apart: a second install replaces neither a level file in the folder
// nor the scores, and the next start finds the player.
TEST_F(InstalledGame, AReinstallIntoTheHomeKeepsThePlayersFiles) {
    std::string local = home() + "/.local";
    Outcome o = install_with_umask_077(local);
    ASSERT_EQ(o.status, 0) << describe(o);
    bool debian = file_exists(local + "/games/trulen");
    SessionOptions options = launch();
    options.program = local + (debian ? "/games/trulen" : "/bin/trulen");
    {
        PtySession session(options);
        ASSERT_TRUE(pass_title_and_demo(session));
        ASSERT_TRUE(log_in_new_player(session, "Anna", "1234"));
        ASSERT_TRUE(leave_level_and_end(session));
    }
    std::vector<std::uint8_t> scores = read_file(player_folder() + "/spieler.dat");
    ASSERT_EQ(scores.size(), 128u);
    write_file(player_folder() + "/trulen.dat", own_level_file());

    o = install_with_umask_077(local);
    ASSERT_EQ(o.status, 0) << describe(o);
    EXPECT_EQ(read_file(player_folder() + "/trulen.dat"), own_level_file()) << "the player's levels are kept";
    EXPECT_EQ(read_file(player_folder() + "/spieler.dat"), scores) << "the scores are kept";

    PtySession session(options);
    ASSERT_TRUE(pass_title_and_demo(session));
    session.send("Anna");
    session.send(keys::enter);
    ASSERT_TRUE(shows_text(session, "Ihre Geheimzahl ein:"));
    session.send("1234");
    ASSERT_TRUE(shows_text_at(session, 3, 18, "Anna"));
    ASSERT_TRUE(leave_level_and_end(session));
}

// The documented uninstall takes away what the install put, the folders it
// made included, and nothing else: not a folder that was there before, not a
// file the install did not put, not the player's folder beside it.
TEST_F(InstalledGame, TheUninstallRemovesWhatTheInstallPutAndNothingElse) {
    std::string local = home() + "/.local";
    fs::create_directories(local + "/share/man/man6");
    write_file(local + "/share/man/man6/other.6.gz", {'x'});
    fs::create_directories(player_folder());
    write_file(player_folder() + "/spieler.dat", {});
    write_file(player_folder() + "/trulen.dat", own_level_file());
    Outcome o = install_with_umask_077(local);
    ASSERT_EQ(o.status, 0) << describe(o);
    ASSERT_TRUE(file_exists(local + "/share/man/man6/trulen.6.gz"));
    o = install_with_umask_077(local);  // a second install over the first changes nothing of this
    ASSERT_EQ(o.status, 0) << describe(o);

    o = run({TRULEN_CMAKE_COMMAND, "-DPREFIX=" + local, "-P", std::string(TRULEN_BINARY_DIR) + "/uninstall.cmake"});
    ASSERT_EQ(o.status, 0) << describe(o);
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(local))
        left.push_back(entry.path().string().substr(local.size()));
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected = {
        "/share",
        "/share/man",
        "/share/man/man6",
        "/share/man/man6/other.6.gz",
        "/share/trulen",
        "/share/trulen/spieler.dat",
        "/share/trulen/trulen.dat",
    };
    EXPECT_EQ(left, expected);
    EXPECT_EQ(read_file(player_folder() + "/trulen.dat"), own_level_file());

    o = run({TRULEN_CMAKE_COMMAND, "-DPREFIX=" + local, "-P", std::string(TRULEN_BINARY_DIR) + "/uninstall.cmake"});
    EXPECT_NE(o.status, 0) << "nothing left to uninstall is said: " << describe(o);
}

// A folder of one's own named by TRULEN_DIR that others may write (a group's
// shared folder, say): the game never follows a link another member planted
// there at the name of its player file, and writes nothing but that file.
TEST_F(InstalledGame, AFolderOfOnesOwnThatOthersMayWriteNeverHasItsLinksFollowed) {
    if (!is_root()) GTEST_SKIP() << "two users in a group need root";
    constexpr gid_t household = 64000;
    constexpr uid_t anna = 64001, ben = 64002;
    change_mode(root_.path(), 0755);
    if (!can_run_as(launcher_, anna, household))
        GTEST_SKIP() << "the players cannot reach " << launcher_ << ": a folder above it is closed to others";
    std::string annas = root_.file("anna");
    fs::create_directories(annas);
    const std::vector<std::uint8_t> precious = {'m', 'i', 'n', 'e', '\n'};
    write_file(annas + "/precious", precious);
    change_owner(annas, anna, anna);
    change_owner(annas + "/precious", anna, anna);
    change_mode(annas, 0700);

    std::string shared = root_.file("shared");
    fs::create_directories(shared);
    change_owner(shared, 0, household);
    change_mode(shared, 02775);
    fs::create_symlink(annas + "/precious", shared + "/spieler.dat");
    ASSERT_EQ(::lchown((shared + "/spieler.dat").c_str(), ben, household), 0);
    SessionOptions options = launch({"TRULEN_DIR=" + shared});
    options.run_as_user = anna;
    options.run_as_group = household;
    PtySession session(options);
    EXPECT_TRUE(ends_with_status(session, 5)) << session.dump();
    EXPECT_EQ(read_file(annas + "/precious"), precious) << "the player's own file is untouched";
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(shared)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"spieler.dat"}) << "no level file copied there";
}

// The game's own status comes back unchanged: here a terminal that cannot place the cursor.
TEST_F(InstalledGame, TheGamesExitStatusIsTheLaunchersStatus) {
    PtySession session(launch({"TERM=dumb"}));
    EXPECT_TRUE(ends_with_status(session, 152));
    EXPECT_TRUE(terminal_given_back(session));
}

// What the launcher refuses before the game starts: a sentence on standard
// error, and 2 (an argument), 125 (the folder or the level file) or 127 (no
// game program).
TEST_F(InstalledGame, LauncherFailuresAreToldAndNeverStartTheGame) {
    write_file(root_.file("a-file"), {'x'});
    std::string aside = root_.file("aside");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> changes;
        std::function<void()> prepare;
        int status;
        const char* told;
    };
    const std::vector<Case> cases = {
        {"an unknown argument", {"--hilfe"}, {}, [] {}, 2, "unbekanntes Argument"},
        {"TRULEN_DIR names no folder", {}, {"TRULEN_DIR=" + root_.file("missing")}, [] {}, 125, "TRULEN_DIR"},
        {"no HOME", {}, {"HOME", "XDG_DATA_HOME"}, [] {}, 125, "HOME"},
        {"the folder cannot be made", {}, {"HOME=" + root_.file("a-file")}, [] {}, 125, "angelegt"},
        {"the game folder is the installation's",
         {},
         {"XDG_DATA_HOME=" + prefix() + "/share/games"},
         [] {},
         125,
         "Ordner der Installation"},
        {"no installed level file", {}, {}, [&] { fs::rename(installed_levels_, aside); }, 125, "Ebenen-Datei fehlt"},
        {"no installed level file for a folder of one's own",
         {},
         {"TRULEN_DIR=" + root_.file("own")},
         [&] { fs::create_directories(root_.file("own")); },
         125,
         "Ebenen-Datei fehlt"},
        {"no game program",
         {},
         {},
         [&] {
             fs::rename(aside, installed_levels_);
             fs::remove(game_);
         },
         127,
         "Spielprogramm fehlt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        std::vector<std::string> argv = {launcher_};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> changes = c.changes;
        for (const char* name : {"HOME", "XDG_DATA_HOME", "TRULEN_DIR"}) {
            bool given = false;
            for (const std::string& change : changes) given = given || change.rfind(name, 0) == 0;
            if (!given) changes.push_back(std::string(name) + (std::string(name) == "HOME" ? "=" + home() : "="));
        }
        Outcome o = run(argv, changes);
        EXPECT_EQ(o.status, c.status) << describe(o);
        EXPECT_NE(o.err.find(c.told), std::string::npos) << describe(o);
        EXPECT_NE(o.err.find("trulen: "), std::string::npos) << describe(o);
        EXPECT_TRUE(o.out.empty()) << describe(o);
        EXPECT_FALSE(file_exists(elsewhere() + "/spieler.dat"));
    }
    EXPECT_FALSE(file_exists(player_folder() + "/spieler.dat")) << "the game never ran";
}

// The desktop entry starts the game in a terminal, and it and the AppStream
// metadata pass the validators of their formats; the licence comes along.
TEST_F(InstalledGame, DesktopEntryAndMetadataAreValidAndTheLicenceIsThere) {
    std::string desktop = prefix() + "/share/applications/trulen.desktop";
    std::string metainfo = prefix() + "/share/metainfo/org.example.trulen.metainfo.xml";
    ASSERT_TRUE(file_exists(desktop));
    ASSERT_TRUE(file_exists(metainfo));
    std::vector<std::uint8_t> bytes = read_file(desktop);
    std::string entry(bytes.begin(), bytes.end());
    for (const char* line : {"\nExec=trulen\n", "\nTerminal=true\n", "\nCategories=Game;LogicGame;\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line << entry;
    if (on_path("desktop-file-validate")) {
        Outcome o = run({"desktop-file-validate", desktop});
        EXPECT_EQ(o.status, 0) << describe(o);
        EXPECT_EQ(o.out + o.err, "") << describe(o);
    }
    if (on_path("appstreamcli")) {
        Outcome o = run({"appstreamcli", "validate", "--no-net", "--pedantic", metainfo});
        EXPECT_EQ(o.status, 0) << describe(o);
    }
    EXPECT_NE(entry.find("\nIcon=trulen\n"), std::string::npos) << entry;
    EXPECT_TRUE(file_exists(prefix() + "/share/icons/hicolor/scalable/apps/trulen.svg"));
    for (unsigned size : {64u, 128u}) {
        std::string icon =
            prefix() + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/trulen.png";
        ASSERT_TRUE(file_exists(icon)) << icon;
        EXPECT_EQ(png_size(icon), std::make_pair(size, size)) << icon;
    }
    bool debian = launcher_ == prefix() + "/games/trulen";
    EXPECT_TRUE(file_exists(prefix() + (debian ? "/share/doc/trulen/copyright" : "/share/doc/trulen/LICENSE")));
}

// Installed under umask 077, all of it is open to every player.
TEST_F(InstalledGame, FoldersAndFilesAreOpenToAllWhateverTheUmask) {
    std::string wrong = wrong_modes(prefix(), [&](const std::string& path) {
        return path == launcher_ || path == game_ || fs::path(path).filename() == "trulen-level";
    });
    EXPECT_EQ(wrong, "");
}

// The installed command and the game program answer --help and --version as
// command-line programs do, and any other argument with one line and status 2,
// without starting the game or making a folder. The line never repeats the
// argument, whose bytes could command the terminal.
TEST_F(InstalledGame, HelpAndVersionAnswerAndOtherArgumentsAreRefused) {
    const std::string version = std::string("trulen ") + TRULEN_VERSION + "\n";
    for (const std::string& program : {launcher_, game_}) {
        SCOPED_TRACE(program);
        std::vector<std::string> changes = {"HOME=" + home(), "XDG_DATA_HOME=", "TRULEN_DIR="};
        Outcome help = run({program, "--help"}, changes);
        EXPECT_EQ(help.status, 0) << describe(help);
        EXPECT_EQ(help.out.rfind("Aufruf: trulen [--help | --version | --import DATEI]\n", 0), 0u) << describe(help);
        EXPECT_NE(help.out.find("TRULEN_SOUND=off"), std::string::npos) << describe(help);
        EXPECT_NE(help.out.find(std::string("\nTrulen ") + TRULEN_VERSION + ", "), std::string::npos) << describe(help);
        EXPECT_EQ(help.err, "");
        Outcome shown = run({program, "--version"}, changes);
        EXPECT_EQ(shown.status, 0) << describe(shown);
        EXPECT_EQ(shown.out, version);
        EXPECT_EQ(shown.err, "");
        for (std::vector<std::string> arguments : {std::vector<std::string>{"-h"},
                                                   {"--versio"},
                                                   {"--help", "--version"},
                                                   {"--version", "x"},
                                                   {""},
                                                   {"--import"},
                                                   {"--import", "a", "b"},
                                                   {"--help", "--import", "a"},
                                                   {"\x1b]2;owned\a\x1b[2J"}}) {
            SCOPED_TRACE(::testing::PrintToString(arguments));
            std::vector<std::string> argv = {program};
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            Outcome refused = run(argv, changes);
            EXPECT_EQ(refused.status, 2) << describe(refused);
            EXPECT_EQ(refused.out, "");
            EXPECT_EQ(refused.err,
                      "trulen: unbekanntes Argument; das Spiel kennt nur --help, --version und --import DATEI.\n");
        }
    }
    EXPECT_FALSE(file_exists(player_folder())) << "no folder for a question";
    EXPECT_FALSE(file_exists(elsewhere() + "/spieler.dat"));
}

// Started from a script with no terminal on its standard input or output, the
// game stops before its screen with 152 and says that the terminal is missing,
// not that one is too small.
TEST(Start, WithoutATerminalSaysATerminalIsMissing) {
    for (const std::vector<std::string>& changes : {std::vector<std::string>{}, {"TERM=dumb"}}) {
        Outcome o = run({TRULEN_GAME_BINARY}, changes);
        EXPECT_EQ(o.status, 152) << describe(o);
        EXPECT_NE(o.err.find("Trulen braucht ein Terminal: Ein- und Ausgabe muessen eines sein"), std::string::npos)
            << describe(o);
        EXPECT_EQ(o.err.find("Spalten"), std::string::npos) << describe(o);
    }
}

// The pages name the paths of the install they came with: the prefix given
// when installing, not the one the build was configured with.
TEST_F(InstalledGame, ManualPagesRenderWithoutWarningsAndNameTheInstalledPaths) {
    if (!on_path("man")) GTEST_SKIP() << "man is not installed (Debian package man-db)";
    std::string manuals = prefix() + "/share/man";
    EXPECT_TRUE(renders_cleanly(manuals, "6", "trulen", "Wer spielt nun ?"));
    EXPECT_TRUE(renders_cleanly(manuals, "1", "trulen-level", "trulen.dat"));
    struct Page {
        const char* section;
        const char* name;
        std::vector<std::string> paths;
    };
    const std::vector<Page> pages = {
        {"6", "trulen", {"FILES", installed_levels_, game_, TRULEN_MACHINE_PLAYER_FILE}},
        {"1", "trulen-level", {"trulen-level show " + installed_levels_ + " 1"}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        Outcome o = run({"man", page.section, page.name}, {"MANPATH=" + manuals, "MANWIDTH=250", "MANPAGER=cat",
                                                           "PAGER=cat", "LC_ALL=C.UTF-8", "MANOPT"});
        ASSERT_EQ(o.status, 0) << describe(o);
        for (const std::string& path : page.paths)
            EXPECT_NE(o.out.find(path), std::string::npos) << path << "\n" << o.out;
        EXPECT_EQ(o.out.find("/usr/local/"), std::string::npos) << "a path of the configured prefix:\n" << o.out;
    }
}

// ---- What a machine lacks ----------------------------------------------------

// play.sh and test.sh run by an ordinary user on a machine that lacks
// packages: the line they print must work there, with sudo only where sudo is.
TEST(MissingPackages, AnOrdinaryUserIsToldACommandThatWorksOnTheMachine) {
    TempFolder folder;
    change_mode(folder.path(), 0755);
    std::string deps = folder.file("deps.sh");
    write_file(deps, read_file(source_dir + "/scripts/deps.sh"));
    change_mode(deps, 0644);
    std::vector<std::string> as_user;
    if (is_root()) {
        if (!on_path("setpriv")) GTEST_SKIP() << "setpriv (util-linux) is missing, so no ordinary user can be had";
        as_user = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    struct Case {
        const char* what;
        bool sudo;
        const char* told;
    };
    for (const Case& c : {Case{"with sudo", true, "  sudo apt-get install -y trulen-no-such-package\n"},
                          Case{"without sudo", false, "Run as root:\n  apt-get install -y trulen-no-such-package\n"}}) {
        SCOPED_TRACE(c.what);
        // A PATH with only what the check needs, and sudo or not.
        std::string tools = folder.file(std::string("tools-") + (c.sudo ? "sudo" : "plain"));
        fs::create_directories(tools);
        change_mode(tools, 0755);
        for (const char* tool : {"dpkg-query", "grep", "id"}) {
            Outcome where = run({"sh", "-c", "command -v \"$0\"", tool});
            ASSERT_EQ(where.status, 0) << tool;
            fs::create_symlink(where.out.substr(0, where.out.find('\n')), tools + "/" + tool);
        }
        if (c.sudo) fs::create_symlink("/bin/false", tools + "/sudo");
        std::vector<std::string> argv = as_user;
        argv.insert(argv.end(), {"/bin/bash", "-c",
                                 "PATH=$0; source \"$1\"; ensure_packages --only trulen-no-such-package", tools, deps});
        Outcome o = run(argv);
        EXPECT_EQ(o.status, 1) << describe(o);
        EXPECT_NE(o.err.find(c.told), std::string::npos) << describe(o);
        if (!c.sudo) {
            EXPECT_EQ(o.err.find("sudo"), std::string::npos) << describe(o);
        }
    }
}

// ---- The Debian package -------------------------------------------------------

// Built with the documented command. Installed by dpkg into a root of its own
// (--root): the real unpacking and bookkeeping of dpkg, without changing the
// machine the tests run on; that needs root, as dpkg does.
TEST(DebianPackage, BuildsInstallsRunsAndIsRemoved) {
    if (!on_path("dpkg-deb") || !on_path("cpack")) GTEST_SKIP() << "dpkg-deb or cpack is missing";
    TempFolder work;
    // Under umask 077, which must not close any of it to the players.
    Outcome built = run_with_umask_077({source_dir + "/scripts/build-deb.sh", work.file("out"), work.file("build")});
    ASSERT_EQ(built.status, 0) << describe(built);
    std::string package = built.out.substr(0, built.out.find('\n'));
    ASSERT_TRUE(file_exists(package)) << describe(built);

    Outcome info = run({"dpkg-deb", "--field", package, "Package", "Section", "Depends", "Version", "Recommends"});
    ASSERT_EQ(info.status, 0) << describe(info);
    EXPECT_NE(info.out.find(std::string("Version: ") + TRULEN_VERSION + "-1\n"), std::string::npos) << info.out;
    // The sound library alone, which the game loads when a tone is first wanted; never the
    // manual's reader or anything else a terminal game does without.
    EXPECT_NE(info.out.find("Recommends: libasound2t64 | libasound2\n"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("man-db"), std::string::npos) << "a terminal game asks for nothing more:\n" << info.out;
    EXPECT_NE(info.out.find("Package: trulen"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Section: games"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("libc6"), std::string::npos) << "dependencies from the program's libraries:\n" << info.out;

    Outcome contents = run({"dpkg-deb", "--contents", package});
    ASSERT_EQ(contents.status, 0) << describe(contents);
    std::vector<std::string> expected = {"./usr/games/trulen", "./usr/libexec/trulen/trulen",
                                         "./usr/share/man/man6/trulen.6.gz"};
    bool has_levels = file_exists(source_dir + "/data/trulen.dat");
    for (const char* path :
         {"./usr/share/doc/trulen/copyright", "./usr/share/doc/trulen/changelog.Debian.gz",
          "./usr/share/applications/trulen.desktop", "./usr/share/metainfo/org.example.trulen.metainfo.xml",
          "./usr/share/icons/hicolor/scalable/apps/trulen.svg", "./usr/share/icons/hicolor/64x64/apps/trulen.png",
          "./usr/share/icons/hicolor/128x128/apps/trulen.png"})
        expected.push_back(path);
    if (has_levels) expected.push_back("./usr/share/games/trulen/trulen.dat");
    if (file_exists(source_dir + "/tools/CMakeLists.txt")) expected.push_back("./usr/games/trulen-level");
    for (const std::string& path : expected)
        EXPECT_NE(contents.out.find(" " + path + "\n"), std::string::npos) << path << " missing:\n" << contents.out;
    std::size_t line_start = 0;
    while (line_start < contents.out.size()) {
        std::size_t line_end = contents.out.find('\n', line_start);
        std::string line = contents.out.substr(line_start, line_end - line_start);
        EXPECT_NE(line.find(" root/root "), std::string::npos) << "owned by root: " << line;
        std::string path = line.substr(line.rfind(' ') + 1);
        bool program =
            path == "./usr/games/trulen" || path == "./usr/games/trulen-level" || path == "./usr/libexec/trulen/trulen";
        std::string mode = line.substr(0, 10);
        if (path.back() == '/')
            EXPECT_EQ(mode, "drwxr-xr-x") << line;
        else
            EXPECT_EQ(mode, program ? "-rwxr-xr-x" : "-rw-r--r--") << line;
        line_start = line_end == std::string::npos ? contents.out.size() : line_end + 1;
    }
    EXPECT_EQ(contents.out.find(work.path()), std::string::npos) << "no build path in the package";
    EXPECT_EQ(contents.out.find("install-record"), std::string::npos) << "dpkg keeps the package's own record";

    // Built with the distribution's flags as dpkg-buildflags gives them, and none of CMake's own
    // for a build type (Release would add -O3) on top.
    if (on_path("dpkg-buildflags")) {
        std::vector<std::uint8_t> bytes = read_file(work.file("build/build.ninja"));
        std::string ninja(bytes.begin(), bytes.end());
        Outcome flags =
            run({"sh", "-c", "cd \"$0\" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS",
                 source_dir});
        ASSERT_EQ(flags.status, 0) << describe(flags);
        std::string cxxflags = flags.out.substr(0, flags.out.find('\n'));
        EXPECT_NE(ninja.find(cxxflags), std::string::npos) << cxxflags;
        EXPECT_EQ(ninja.find("-O3"), std::string::npos);
        EXPECT_EQ(ninja.find("-fstack-protector-strong -U_FORTIFY_SOURCE"), std::string::npos)
            << "the game's own hardening is left to the distribution's flags";
    }

    // Built with the distribution's hardening: fortified calls, the stack
    // protector, read-only relocations bound at start.
    std::string unpacked = work.file("unpacked");
    Outcome extracted = run({"dpkg-deb", "-x", package, unpacked});
    ASSERT_EQ(extracted.status, 0) << describe(extracted);
    if (on_path("readelf")) {
        Outcome elf = run({"readelf", "-W", "-d", "-l", "--dyn-syms", unpacked + "/usr/libexec/trulen/trulen"});
        ASSERT_EQ(elf.status, 0) << describe(elf);
        for (const char* mark : {"BIND_NOW", "GNU_RELRO", "__stack_chk_fail", "_chk@"})
            EXPECT_NE(elf.out.find(mark), std::string::npos) << mark << " missing:\n" << elf.out;
    }

    // One version: the package's, its changelog's and its AppStream release's.
    Outcome changelog =
        run({"sh", "-c", "gzip -dc \"$0\" | head -n 1", unpacked + "/usr/share/doc/trulen/changelog.Debian.gz"});
    EXPECT_EQ(changelog.out, std::string("trulen (") + TRULEN_VERSION + "-1) unstable; urgency=medium\n")
        << describe(changelog);
    std::vector<std::uint8_t> metainfo_bytes =
        read_file(unpacked + "/usr/share/metainfo/org.example.trulen.metainfo.xml");
    std::string metainfo(metainfo_bytes.begin(), metainfo_bytes.end());
    EXPECT_NE(metainfo.find(std::string("<release version=\"") + TRULEN_VERSION + "\""), std::string::npos) << metainfo;

    // What a software centre's catalogue makes of the package: an entry with its icon, no error.
    if (on_path("appstreamcli") && file_exists("/usr/libexec/appstreamcli-compose")) {
        std::string catalogue = work.file("catalogue");
        Outcome composed = run({"appstreamcli", "compose", "--no-net", "--no-color", "--origin=trulen",
                                "--result-root=" + catalogue, unpacked});
        EXPECT_EQ(composed.status, 0) << describe(composed);
        EXPECT_EQ((composed.out + composed.err).find("E: "), std::string::npos) << describe(composed);
        Outcome entry = run({"sh", "-c", "gzip -dc \"$0\"", catalogue + "/usr/share/swcatalog/xml/trulen.xml.gz"});
        ASSERT_EQ(entry.status, 0) << describe(entry);
        for (const char* part : {"<id>org.example.trulen</id>", "<icon type=\"cached\" width=\"64\" height=\"64\">",
                                 "<icon type=\"cached\" width=\"128\" height=\"128\">", "<name xml:lang=\"de\">",
                                 "<summary xml:lang=\"de\">", "<lang", "<content_rating type=\"oars-1.1\"",
                                 "<screenshot type=\"default\">"})
            EXPECT_NE(entry.out.find(part), std::string::npos) << part << " missing:\n" << entry.out;
        EXPECT_TRUE(file_exists(catalogue + "/usr/share/swcatalog/icons/trulen/128x128/org.example.trulen.png"));
    }

    // Debian's own checks of a package find no error and nothing to warn of.
    if (on_path("lintian")) {
        Outcome checked = run({"lintian", "--fail-on", "error,warning", package});
        EXPECT_EQ(checked.status, 0) << describe(checked);
        for (const char* tag : {"\nE: ", "\nW: "}) {
            EXPECT_EQ(("\n" + checked.out).find(tag), std::string::npos) << describe(checked);
        }
    }

    // The same tree packs to the same bytes, in whatever build folder: the
    // programs as built, before they are stripped for the package (their
    // build ids are sums over all of them), hold no path of the build or of
    // the source, and packing the build again, later, gives the same bytes.
    // (So the package is built once a run; a second whole build elsewhere
    // would only repeat the compile.)
    int programs = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work.file("build"))) {
        std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || (name != "trulen" && name != "trulen-level")) continue;
        std::vector<std::uint8_t> bytes = read_file(entry.path().string());
        if (bytes.size() < 4 || std::string(bytes.begin(), bytes.begin() + 4) !=
                                    "\x7f"
                                    "ELF")
            continue;
        ++programs;
        std::string text(bytes.begin(), bytes.end());
        for (const std::string& path : {work.file("build"), source_dir})
            EXPECT_EQ(text.find(path), std::string::npos) << entry.path() << " holds the path " << path;
    }
    EXPECT_GE(programs, 2) << "the game and the level tool, as built";
    Outcome again = run({source_dir + "/scripts/build-deb.sh", work.file("out-again"), work.file("build")});
    ASSERT_EQ(again.status, 0) << describe(again);
    std::string second = again.out.substr(0, again.out.find('\n'));
    EXPECT_TRUE(read_file(second) == read_file(package))
        << "two packings of one tree differ: " << package << ", " << second;

    if (!is_root() || !on_path("dpkg")) GTEST_SKIP() << "installing with dpkg needs root";
    std::string root = work.file("root");
    for (const char* folder : {"/var/lib/dpkg/info", "/var/lib/dpkg/updates", "/var/lib/dpkg/triggers"})
        fs::create_directories(root + folder);
    write_file(root + "/var/lib/dpkg/status", {});
    // The empty root has none of the libraries the package names; they are on this machine.
    // The root has no shell to run the maintainer scripts in: they run on
    // this machine, with DPKG_ROOT naming the root, which they honour.
    std::vector<std::string> dpkg = {"dpkg", "--root=" + root, "--log=" + work.file("dpkg.log"), "--force-depends",
                                     "--force-script-chrootless"};
    auto dpkg_does = [&](std::vector<std::string> what) {
        std::vector<std::string> command = dpkg;
        command.insert(command.end(), what.begin(), what.end());
        return run(command);
    };
    Outcome installed = dpkg_does({"--install", package});
    ASSERT_EQ(installed.status, 0) << describe(installed);

    // Set up for the whole machine: the program setgid games, the one player
    // file made, open to the game alone.
    gid_t games = games_group();
    std::string scores = root + TRULEN_MACHINE_PLAYER_FILE;
    struct Made {
        std::string path;
        mode_t mode;
    };
    for (const Made& made : {Made{root + "/usr/libexec/trulen/trulen", 02755},
                             Made{fs::path(scores).parent_path().string(), 0755}, Made{scores, 0660}}) {
        SCOPED_TRACE(made.path);
        struct stat st {};
        ASSERT_EQ(::lstat(made.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, made.mode);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, games);
    }
    EXPECT_EQ(read_file(scores).size(), 0u);

    std::string data = root + "/usr/share/games/trulen/trulen.dat";
    if (!has_levels) {
        fs::create_directories(fs::path(data).parent_path());
        write_file(data, fixture_level_file());
    }
    // The machine's file is the compiled-in one, outside this root (the tests
    // of the machine's file play into it); a folder of one's own is played
    // here, with the package's levels read where they are.
    TempFolder home, own;
    SessionOptions options;
    options.program = root + "/usr/games/trulen";
    options.working_folder = work.path();
    options.environment = {"HOME=" + home.path(), "XDG_DATA_HOME=", "TRULEN_DIR=" + own.path()};
    {
        PtySession session(options);
        ASSERT_TRUE(shows_text_at(session, 4, 13, "Das sind Sie -> @ !"));
        session.signal(SIGTERM);
        EXPECT_TRUE(ends_with_status(session, 255));
    }
    EXPECT_TRUE(file_exists(own.file("spieler.dat")));
    EXPECT_FALSE(file_exists(own.file("trulen.dat"))) << "the levels are never copied";
    if (on_path("man")) {
        EXPECT_TRUE(renders_cleanly(root + "/usr/share/man", "6", "trulen", "/usr/share/games/trulen"));
    }

    // The players' scores outlive an upgrade and a removal, and go with a purge.
    const std::vector<std::uint8_t> stored(player_record_size, 7);
    write_file(scores, stored);
    Outcome upgraded = dpkg_does({"--install", package});
    ASSERT_EQ(upgraded.status, 0) << describe(upgraded);
    EXPECT_EQ(read_file(scores), stored);
    EXPECT_EQ(mode_of(root + "/usr/libexec/trulen/trulen"), 02755u);
    if (!has_levels) fs::remove(data);
    Outcome removed = dpkg_does({"--remove", "trulen"});
    ASSERT_EQ(removed.status, 0) << describe(removed);
    EXPECT_FALSE(file_exists(root + "/usr/games/trulen"));
    EXPECT_FALSE(file_exists(root + "/usr/libexec/trulen/trulen"));
    EXPECT_EQ(read_file(scores), stored);
    Outcome purged = dpkg_does({"--purge", "trulen"});
    ASSERT_EQ(purged.status, 0) << describe(purged);
    EXPECT_FALSE(file_exists(scores));
    EXPECT_FALSE(fs::exists(fs::path(scores).parent_path()));
}

}  // namespace
}  // namespace trulen::e2e
