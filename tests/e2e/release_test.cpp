// The release as an administrator and a maintainer meet it: installs and
// uninstalls of one build into several places, by root and by an ordinary
// user, without touching the build folder; the one version and the hardened
// build of a fresh configure.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "e2e_fixtures.h"

namespace trulen::e2e {
namespace {

namespace fs = std::filesystem;

const std::string source_dir = TRULEN_SOURCE_DIR;
const std::string binary_dir = TRULEN_BINARY_DIR;
const std::string cmake = TRULEN_CMAKE_COMMAND;

std::string text_of(const std::string& path) {
    std::vector<std::uint8_t> bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

// Every path under `top`, from `top` on, each with its owner; `skip` names
// folders directly under `top` that are left out.
std::map<std::string, uid_t> tree_of(const std::string& top, const std::vector<std::string>& skip = {}) {
    std::map<std::string, uid_t> tree;
    if (!fs::exists(top)) return tree;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = it->path().string().substr(top.size());
        if (it.depth() == 0 && std::find(skip.begin(), skip.end(), it->path().filename()) != skip.end()) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0) tree[relative] = st.st_uid;
    }
    return tree;
}

std::string listing(const std::map<std::string, uid_t>& tree) {
    std::string out;
    for (const auto& [path, owner] : tree) out += path + " (" + std::to_string(owner) + ")\n";
    return out;
}

Outcome install(const std::string& prefix, const std::string& destdir = "") {
    return run({cmake, "--install", binary_dir, "--prefix", prefix},
               {destdir.empty() ? std::string("DESTDIR") : "DESTDIR=" + destdir});
}

Outcome uninstall(const std::string& prefix, const std::string& destdir = "") {
    return run({cmake, "-DPREFIX=" + prefix, "-P", binary_dir + "/uninstall.cmake"},
               {destdir.empty() ? std::string("DESTDIR") : "DESTDIR=" + destdir});
}

// ---- Installs and uninstalls ---------------------------------------------------

// A real install and a staged one of the same prefix stand side by side; each
// uninstall takes its own away, whichever goes first, and one of a place where
// nothing is installed removes nothing and says so.
TEST(InstallPlaces, ARealInstallAndAStagedOneBesideItAreEachRemovedByTheirOwnUninstall) {
    for (bool staged_first : {true, false}) {
        SCOPED_TRACE(staged_first ? "the staged one removed first" : "the real one removed first");
        TempFolder work;
        std::string prefix = work.file("prefix");
        std::string stage = work.file("stage");
        fs::create_directories(stage);
        Outcome o = install(prefix);
        ASSERT_EQ(o.status, 0) << describe(o);
        o = install(prefix, stage);
        ASSERT_EQ(o.status, 0) << describe(o);
        ASSERT_TRUE(file_exists(prefix + "/share/games/trulen/trulen.dat"));
        ASSERT_TRUE(file_exists(stage + prefix + "/share/games/trulen/trulen.dat"));
        const auto real = tree_of(prefix);
        const auto staged = tree_of(stage);

        o = uninstall(prefix, work.file("elsewhere"));
        EXPECT_NE(o.status, 0) << describe(o);
        EXPECT_NE(o.err.find("nothing was removed"), std::string::npos) << describe(o);
        EXPECT_EQ(tree_of(prefix), real);
        EXPECT_EQ(tree_of(stage), staged);

        for (bool staged_turn : {staged_first, !staged_first}) {
            o = uninstall(prefix, staged_turn ? stage : "");
            ASSERT_EQ(o.status, 0) << describe(o);
            if (staged_turn) {
                EXPECT_EQ(listing(tree_of(stage)), "") << "the staging folder is left as it was, empty";
                if (staged_first) {
                    EXPECT_EQ(tree_of(prefix), real) << "the real install is untouched";
                }
            } else {
                EXPECT_FALSE(fs::exists(prefix)) << "the real install went with the folders it made:\n"
                                                 << listing(tree_of(prefix));
                if (!staged_first) {
                    EXPECT_EQ(tree_of(stage), staged) << "the staged install is untouched";
                }
            }
        }
    }
}

// The two installs of the README from one build folder, in either order:
// root's (here into a prefix of the test's, not the machine's /usr/local) and
// an ordinary user's into ~/.local. Neither writes into the build folder, so
// the user's works even from a build folder the user may not write at all
// (the tests' own, which is root's); each uninstall then takes its own away.
TEST(InstallPlaces, RootsInstallAndAUsersFromOneBuildFolderWorkInEitherOrder) {
    if (!is_root()) GTEST_SKIP() << "making an ordinary user for the test needs root";
    if (!on_path("useradd") || !on_path("setpriv"))
        GTEST_SKIP() << "useradd (passwd) or setpriv (util-linux) is missing";
    TempFolder work;
    change_mode(work.path(), 0755);
    std::string home = work.file("home");
    fs::create_directories(home);
    MadeUser user(home);
    ASSERT_EQ(user.error(), "");
    change_owner(home, user.uid(), user.gid());
    Outcome reach = user.run_as(
        {"sh", "-c", "test -r \"$0\" && test -x \"$1\"", binary_dir + "/cmake_install.cmake", binary_dir + "/trulen"},
        home);
    if (reach.status != 0)
        GTEST_SKIP() << "an ordinary user cannot read the build folder " << binary_dir
                     << " (a folder above it is closed)";

    const std::string system = work.file("system");
    const std::string local = home + "/.local";
    const auto build_before = tree_of(binary_dir, {"Testing"});
    for (bool root_first : {true, false}) {
        SCOPED_TRACE(root_first ? "root's install first" : "the user's install first");
        for (bool root_turn : {root_first, !root_first}) {
            Outcome o =
                root_turn ? install(system) : user.run_as({cmake, "--install", binary_dir, "--prefix", local}, home);
            ASSERT_EQ(o.status, 0) << (root_turn ? "root: " : "the user: ") << describe(o);
        }
        for (const char* installed :
             {"/bin/trulen", "/share/man/man6/trulen.6.gz", "/share/man/man1/trulen-level.1.gz",
              "/share/applications/trulen.desktop", "/share/icons/hicolor/128x128/apps/trulen.png"}) {
            EXPECT_TRUE(file_exists(system + installed)) << system << installed;
            EXPECT_TRUE(file_exists(local + installed)) << local << installed;
        }
        for (const auto& [path, owner] : tree_of(local))
            EXPECT_EQ(owner, user.uid()) << local << path << " is the user's";
        Outcome version = user.run_as({local + "/bin/trulen", "--version"}, home);
        EXPECT_EQ(version.out, std::string("trulen ") + TRULEN_VERSION + "\n") << describe(version);

        Outcome o = user.run_as({cmake, "-DPREFIX=" + local, "-P", binary_dir + "/uninstall.cmake"}, home);
        EXPECT_EQ(o.status, 0) << describe(o);
        EXPECT_FALSE(fs::exists(local)) << listing(tree_of(local));
        EXPECT_TRUE(file_exists(system + "/bin/trulen")) << "root's install is untouched by the user's uninstall";
        o = uninstall(system);
        EXPECT_EQ(o.status, 0) << describe(o);
        EXPECT_FALSE(fs::exists(system)) << listing(tree_of(system));
    }
    EXPECT_EQ(listing(tree_of(binary_dir, {"Testing"})), listing(build_before))
        << "the installs and uninstalls wrote nothing into the build folder";
}

// ---- One version, a hardened build ----------------------------------------------

// The files the build makes from the version carry this build's.
TEST(Version, TheBuildsChangelogAndMetadataCarryTheProjectVersion) {
    const std::string version = TRULEN_VERSION;
    EXPECT_EQ(text_of(binary_dir + "/packaging/changelog.Debian").rfind("trulen (" + version + "-1) unstable;", 0), 0u);
    EXPECT_NE(
        text_of(binary_dir + "/packaging/org.example.trulen.metainfo.xml").find("<release version=\"" + version + "\""),
        std::string::npos);
}

// The source tree configured afresh, as a maintainer would after bumping the
// version in CMakeLists.txt and nothing else, in a plain Release build: every
// place that names the version names the new one, and the build is hardened.
TEST(Version, ABumpOfTheProjectVersionAloneReachesEveryPlaceAndAReleaseBuildIsHardened) {
    if (!on_path("ninja")) GTEST_SKIP() << "ninja (ninja-build) is missing";
    TempFolder work;
    std::string copy = work.file("source");
    fs::create_directories(copy);
    for (const fs::directory_entry& entry : fs::directory_iterator(source_dir)) {
        std::string name = entry.path().filename();
        if (name.rfind("build", 0) == 0 || name == ".git") continue;
        fs::copy(entry.path(), copy + "/" + name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    const std::string old_version = TRULEN_VERSION;
    const std::string new_version = "97.3";
    std::string lists = text_of(copy + "/CMakeLists.txt");
    const std::string project_line = "project(trulen VERSION " + old_version + " ";
    std::size_t at = lists.find(project_line);
    ASSERT_NE(at, std::string::npos) << "the project line of CMakeLists.txt names the version";
    lists.replace(at, project_line.size(), "project(trulen VERSION " + new_version + " ");
    write_file(copy + "/CMakeLists.txt", {lists.begin(), lists.end()});
    std::string build = copy + "/build";
    Outcome o =
        run({cmake, "-S", copy, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release", "-DTRULEN_TESTS=OFF"});
    ASSERT_EQ(o.status, 0) << describe(o);

    std::string changelog = text_of(build + "/packaging/changelog.Debian");
    EXPECT_EQ(changelog.rfind("trulen (" + new_version + "-1) unstable;", 0), 0u) << changelog;
    std::string metainfo = text_of(build + "/packaging/org.example.trulen.metainfo.xml");
    EXPECT_NE(metainfo.find("<release version=\"" + new_version + "\""), std::string::npos) << metainfo;
    for (const std::string& made : {changelog, metainfo})
        EXPECT_EQ(made.find(old_version), std::string::npos) << "the old version is left in:\n" << made;
    Outcome shown = run({"sh", build + "/launcher/trulen", "--version"});
    EXPECT_EQ(shown.out, "trulen " + new_version + "\n") << describe(shown);
    Outcome help = run({"sh", build + "/launcher/trulen", "--help"});
    EXPECT_NE(help.out.find("Trulen " + new_version + ","), std::string::npos) << describe(help);
    EXPECT_NE(text_of(build + "/CPackConfig.cmake").find("set(CPACK_PACKAGE_VERSION \"" + new_version + "\")"),
              std::string::npos)
        << "the package's version";
    EXPECT_NE(text_of(build + "/cmake_install.cmake").find("set(PROJECT_VERSION \"" + new_version + "\")"),
              std::string::npos)
        << "the manual pages' version";
    std::string ninja = text_of(build + "/build.ninja");
    EXPECT_NE(ninja.find("TRULEN_VERSION=\\\"" + new_version + "\\\""), std::string::npos)
        << "the game's --version and help";

    // The hardening of a plain Release build, in the commands that build and link the game.
    for (const char* flag : {" -fstack-protector-strong", " -D_FORTIFY_SOURCE=2", " -Wl,-z,relro -Wl,-z,now"})
        EXPECT_NE(ninja.find(flag), std::string::npos) << flag;
}

// The program this build made: stack protector, fortified calls, read-only
// relocations bound at start, as a hardened build gives them.
TEST(Hardening, TheBuiltGameProgramIsHardened) {
    if (!TRULEN_HARDENED) GTEST_SKIP() << "this build is not hardened (a sanitizer or debug build)";
    if (!on_path("readelf")) GTEST_SKIP() << "readelf (binutils) is missing";
    Outcome elf = run({"readelf", "-W", "-d", "-l", "--dyn-syms", TRULEN_GAME_BINARY});
    ASSERT_EQ(elf.status, 0) << describe(elf);
    for (const char* mark : {"BIND_NOW", "GNU_RELRO", "__stack_chk_fail", "_chk@"})
        EXPECT_NE(elf.out.find(mark), std::string::npos) << mark << " missing:\n" << elf.out;
}

}  // namespace
}  // namespace trulen::e2e
