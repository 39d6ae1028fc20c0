// The README read top to bottom by a new user: every command it shows, run as
// written, in its order, in a fresh clone of the repository and a home of the
// user's own; those that cannot run unattended (they change the machine, or
// are this test suite) are named with the test that covers them instead. A
// command added to the README and not named here fails the test, and so does
// one named here that the README no longer has.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "e2e_fixtures.h"
#include "pty_session.h"

namespace trulen::e2e {
namespace {

namespace fs = std::filesystem;

const std::string source_dir = TRULEN_SOURCE_DIR;

std::string text_of(const std::string& path) {
    std::vector<std::uint8_t> bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

// The command lines of the README: indented four spaces, outside the fenced
// pictures, and not the lines of the tree maps ("folder/   what it holds").
std::vector<std::string> readme_commands(const std::string& readme) {
    std::vector<std::string> commands;
    bool fenced = false;
    std::size_t start = 0;
    while (start < readme.size()) {
        std::size_t end = readme.find('\n', start);
        if (end == std::string::npos) end = readme.size();
        std::string line = readme.substr(start, end - start);
        start = end + 1;
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (fenced || line.rfind("    ", 0) != 0 || line.size() < 5 || line[4] == ' ') continue;
        std::string command = line.substr(4);
        std::size_t word_end = command.find(' ');
        bool map_line =
            word_end != std::string::npos && command[word_end - 1] == '/' && command.compare(word_end, 3, "   ") == 0;
        if (!map_line) commands.push_back(command);
    }
    return commands;
}

// Fifty rooms of one crate each, in the notation of the README.
std::vector<std::uint8_t> small_collection() {
    std::string text = "; fifty small rooms\n";
    for (std::size_t n = 0; n < 50; ++n) {
        std::string middle = "#@      .#";
        middle[3 + n % 4] = '$';
        text += "\nRaum " + std::to_string(n + 1) + "\n##########\n#        #\n" + middle + "\n#        #\n##########\n";
    }
    return {text.begin(), text.end()};
}

enum class How { run, in_terminal, not_here };

struct Command {
    std::string line;
    How how;
    const char* why = "";  // for not_here: why, and what covers it
};

const std::vector<Command>& known_commands() {
    static const std::vector<Command> commands = {
        {"git clone REPOSITORY trulen", How::run},
        {"cd trulen", How::run},
        {"./play.sh", How::in_terminal},
        {"./test.sh", How::not_here, "the whole suite, this test among it"},
        {"cmake -S . -B build-play -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRULEN_TESTS=OFF", How::run},
        {"cmake --build build-play", How::run},
        {"sudo cmake --install build-play", How::not_here,
         "installs into this machine's /usr/local; "
         "InstallPlaces.RootsInstallAndAUsersFromOneBuildFolderWorkInEitherOrder "
         "runs root's install into a prefix of its own"},
        {"cmake --install build-play --prefix ~/.local", How::run},
        {"export PATH=\"$HOME/.local/bin:$PATH\"", How::run},
        {"trulen", How::in_terminal},
        {"cmake --build build-play --target trulen-level", How::run},
        {"mkdir -p ~/trulen-eigene", How::run},
        {"trulen-level build collection.txt ~/trulen-eigene/trulen.dat --pick 1-50", How::run},
        {"trulen-level show ~/trulen-eigene/trulen.dat 1", How::run},
        {"trulen-level check ~/trulen-eigene/trulen.dat", How::run},
        {"TRULEN_DIR=~/trulen-eigene trulen", How::in_terminal},
        {"./play.sh ~/trulen-eigene", How::in_terminal},
        {"sudo cmake -P build-play/uninstall.cmake", How::not_here,
         "removes the install of this machine's /usr/local; InstallPlaces covers root's uninstall"},
        {"cmake -DPREFIX=$HOME/.local -P build-play/uninstall.cmake", How::run},
        {"scripts/build-deb.sh", How::not_here, "DebianPackage.BuildsInstallsRunsAndIsRemoved runs it"},
        {"sudo apt install ./build-deb/trulen_*.deb", How::not_here,
         "changes this machine; DebianPackage installs the package with dpkg into a root of its own"},
        {"sudo apt remove trulen", How::not_here, "changes this machine; DebianPackage removes it from its own root"},
        {"scripts/make-media.sh", How::not_here, "rewrites the committed pictures"},
        {"ctest --test-dir build -L e2e --output-on-failure", How::not_here, "runs this test among the others"},
        {"sudo scripts/fresh-machine.sh", How::not_here, "makes a whole Debian root; run by hand and in CI"},
        {"scripts/bench.sh", How::not_here, "the benchmarks, minutes of a quiet machine"},
        {"scripts/fuzz.sh SECONDS", How::not_here, "./test.sh runs a short round of it"},
    };
    return commands;
}

// Where the commands run: the folder and PATH that the earlier ones left
// (cd and export carry over, as in one shell), as the user and in the home.
struct Shell {
    std::string folder;
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    std::string home;
    const MadeUser* user = nullptr;

    std::vector<std::string> environment() const {
        return {"HOME=" + home,  "PATH=" + path, "LANG=C.UTF-8", "CMAKE_BUILD_PARALLEL_LEVEL=4",
                "XDG_DATA_HOME", "TRULEN_DIR",   "DESTDIR"};
    }
    // bash running `line` where the last command left off; with `state`, it
    // writes the folder and PATH it ends with there.
    std::vector<std::string> bash(const std::string& line, const std::string& state) const {
        std::string script = "cd \"$0\" && eval \"$1\"";
        if (!state.empty()) script += " && pwd >\"$2.folder\" && printf %s \"$PATH\" >\"$2.path\"";
        return {"/bin/bash", "-c", script, folder, line, state};
    }
};

Outcome run_in(Shell& shell, const std::string& line, const std::string& state) {
    std::vector<std::string> argv = shell.bash(line, state);
    std::vector<std::string> changes = shell.environment();
    if (shell.user != nullptr) {
        std::vector<std::string> prefix = {"setpriv", "--reuid=" + std::to_string(shell.user->uid()),
                                           "--regid=" + std::to_string(shell.user->gid()), "--clear-groups"};
        argv.insert(argv.begin(), prefix.begin(), prefix.end());
    }
    Outcome o = run(argv, changes);
    if (o.status == 0) {
        shell.folder = text_of(state + ".folder");
        shell.folder.erase(shell.folder.find_last_not_of('\n') + 1);
        shell.path = text_of(state + ".path");
    }
    return o;
}

// A command that starts the game: its title and demo pass, and Esc at the
// login ends it in order. A first ./play.sh builds the game before.
::testing::AssertionResult plays_in_terminal(const Shell& shell, const std::string& line) {
    SessionOptions options;
    std::vector<std::string> argv = shell.bash(line, "");
    options.program = argv[0];
    options.arguments.assign(argv.begin() + 1, argv.end() - 1);
    options.working_folder = shell.folder;
    for (const std::string& change : shell.environment())
        if (change.find('=') != std::string::npos) options.environment.push_back(change);
    // (the harness sets these itself; empty ones are as good as none to the launcher)
    for (const char* name : {"XDG_DATA_HOME=", "TRULEN_DIR="}) options.environment.push_back(name);
    if (shell.user != nullptr) {
        options.run_as_user = shell.user->uid();
        options.run_as_group = shell.user->gid();
    }
    PtySession session(options);
    if (!session.wait_for_text("Das sind Sie -> @ !", std::chrono::minutes(10)))
        return ::testing::AssertionFailure() << "no title picture:\n" << session.dump();
    ::testing::AssertionResult passed = pass_title_and_demo(session);
    if (!passed) return passed;
    ::testing::AssertionResult asked = shows_text(session, "Wer spielt nun ?");
    if (!asked) return asked;
    session.send(keys::escape);
    return ends_with_status(session, 0);
}

TEST(Readme, EveryCommandWorksAsWrittenFromACleanClone) {
    if (!on_path("git") || !fs::exists(source_dir + "/.git")) GTEST_SKIP() << "no git, or the source is no git clone";
    std::string readme = text_of(source_dir + "/README.md");
    std::vector<std::string> in_readme = readme_commands(readme);
    for (const std::string& line : in_readme) {
        bool known = false;
        for (const Command& c : known_commands()) known = known || c.line == line;
        EXPECT_TRUE(known) << "a command of the README this test does not know: " << line;
    }
    for (const Command& c : known_commands()) {
        bool there = false;
        for (const std::string& line : in_readme) there = there || c.line == line;
        EXPECT_TRUE(there) << "no longer in the README: " << c.line;
    }
    if (::testing::Test::HasFailure()) return;

    TempFolder work;
    change_mode(work.path(), 0755);
    Shell shell;
    shell.home = work.file("home");
    shell.folder = shell.home;
    fs::create_directories(shell.home);
    std::unique_ptr<MadeUser> user;
    if (is_root()) {
        // A new user is an ordinary one: root's powers would hide what such a user lacks.
        if (!on_path("useradd") || !on_path("setpriv")) GTEST_SKIP() << "useradd or setpriv is missing";
        user = std::make_unique<MadeUser>(shell.home);
        ASSERT_EQ(user->error(), "");
        // The tests' repository is another owner's (root's): this user trusts it, as one
        // says so to git for any repository of another owner that one clones.
        std::string git_config = "[safe]\n\tdirectory = " + source_dir + "\n\tdirectory = *\n";
        write_file(shell.home + "/.gitconfig", {git_config.begin(), git_config.end()});
        change_owner(shell.home + "/.gitconfig", user->uid(), user->gid());
        change_owner(shell.home, user->uid(), user->gid());
        shell.user = user.get();
        Outcome reach =
            run({"setpriv", "--reuid=" + std::to_string(user->uid()), "--regid=" + std::to_string(user->gid()),
                 "--clear-groups", "git", "-C", source_dir, "--no-optional-locks", "log", "-1"},
                shell.environment());
        if (reach.status != 0)
            GTEST_SKIP() << "an ordinary user cannot read the repository " << source_dir << ": " << describe(reach);
    }
    std::printf("The README's commands run on the repository's last commit, as %s.\n",
                user ? "a user made for the test" : "this user");
    const std::string state = work.file("state");
    change_mode(work.path(), 0777);  // the state files are the user's

    for (const std::string& line : in_readme) {
        const Command* command = nullptr;
        for (const Command& c : known_commands())
            if (c.line == line) command = &c;
        SCOPED_TRACE(line);
        if (command->how == How::not_here) {
            std::printf("not run here: %s (%s)\n", line.c_str(), command->why);
            continue;
        }
        std::string written = line;
        if (line.rfind("git clone REPOSITORY", 0) == 0) written.replace(10, 10, source_dir);
        // Any collection in the common notation will do. One of fifty small rooms: the game's own
        // levels would have the check that follows spend a quarter of a minute in the solver,
        // which its own tests cover.
        if (line.rfind("trulen-level build collection.txt", 0) == 0) {
            ASSERT_NO_FATAL_FAILURE(write_file(shell.folder + "/collection.txt", small_collection()));
        }
        std::printf("running: %s\n", line.c_str());
        std::fflush(stdout);
        if (command->how == How::in_terminal) {
            ASSERT_TRUE(plays_in_terminal(shell, written));
            continue;
        }
        Outcome o = run_in(shell, written, state);
        ASSERT_EQ(o.status, 0) << describe(o);
    }

    // What the commands were to do.
    std::string clone = shell.home + "/trulen";
    fs::remove(clone + "/collection.txt");
    Outcome status = run({"git", "-C", clone, "status", "--porcelain"}, shell.environment());
    EXPECT_EQ(status.out, "") << "the source tree is as cloned, data/trulen.dat among it (build folders aside)";
    EXPECT_TRUE(file_exists(clone + "/data/spieler.dat")) << "./play.sh's scores";
    EXPECT_TRUE(file_exists(shell.home + "/.local/share/trulen/spieler.dat")) << "the installed game's scores";
    EXPECT_TRUE(file_exists(shell.home + "/trulen-eigene/spieler.dat")) << "the own levels' scores";
    EXPECT_FALSE(fs::exists(shell.home + "/.local/bin")) << "the uninstall took the install away";
}

}  // namespace
}  // namespace trulen::e2e
