// Files that are not what the game expects, met in a real terminal at start:
// the game never hangs or spins on them, reports at once on the normal screen
// and gives the terminal back. And the shared folder of the manual, played by
// two users of a household's group, where one plants a link to the other's
// file: the game refuses it and the file stays as it was.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_fixtures.h"
#include "run_program.h"

namespace trulen::e2e {
namespace {

namespace fs = std::filesystem;

LevelRecord startless_level() { return level_from_text({"#####", "# $.#", "#####"}); }

struct StartFault {
    const char* name;
    void (*prepare)(const TempFolder& folder);
    int status;
    const char* report;    // the normal screen's last line afterwards
    const char* sentence;  // above it; "@" stands for the folder
};

void PrintTo(const StartFault& f, std::ostream* out) { *out << f.name; }

void make_fifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << std::strerror(errno); }

const StartFault start_faults[] = {
    {"LevelFileAFifo", [](const TempFolder& folder) { make_fifo(folder.file("trulen.dat")); }, 5,
     "Runtime error 005 at 0001:0001.",
     "Trulen kann @/trulen.dat nicht oeffnen: dort steht eine benannte Pipe (FIFO), keine Datei."},
    {"PlayerFileAFifo",
     [](const TempFolder& folder) {
         write_file(folder.file("trulen.dat"), fixture_level_file());
         make_fifo(folder.file("spieler.dat"));
     },
     5, "Runtime error 005 at 0001:0002.",
     "Trulen kann @/spieler.dat nicht oeffnen: dort steht eine benannte Pipe (FIFO), keine Datei."},
    // A shared scoreboard that is not mounted.
    {"PlayerFileALinkToNowhere",
     [](const TempFolder& folder) {
         write_file(folder.file("trulen.dat"), fixture_level_file());
         ASSERT_EQ(::symlink(folder.file("share/spieler.dat").c_str(), folder.file("spieler.dat").c_str()), 0);
     },
     5, "Runtime error 005 at 0001:0003.",
     "Trulen kann @/spieler.dat nicht anlegen: dort steht ein Verweis auf eine Datei, die es nicht gibt."},
    {"LevelSevenWithoutAStart",
     [](const TempFolder& folder) {
         std::vector<LevelRecord> levels(50, corridor_level());
         levels[6] = startless_level();
         write_file(folder.file("trulen.dat"), level_file_bytes(levels));
     },
     201, "Runtime error 201 at 0020:0006.", "Ebene 7 in @/trulen.dat hat kein Startfeld."},
};

class StartWithAFaultyFile : public ::testing::TestWithParam<StartFault> {};

TEST_P(StartWithAFaultyFile, ReportsAtOnceBeforeTheTitleAndGivesTheTerminalBack) {
    const StartFault& fault = GetParam();
    TempFolder folder;
    fault.prepare(folder);
    if (HasFatalFailure()) return;
    bool had_player_file = fs::exists(fs::symlink_status(folder.file("spieler.dat")));
    SessionOptions options = game_in(folder);
    options.adjust_settings = unusual_settings;
    PtySession game(options);
    ASSERT_TRUE(ends_with_status(game, fault.status));
    EXPECT_TRUE(terminal_given_back(game));
    std::string sentence = fault.sentence;
    sentence.replace(sentence.find('@'), 1, folder.path());
    EXPECT_TRUE(tells_then_reports(game, sentence, fault.report));
    EXPECT_EQ(game.all_bytes().find("Das sind Sie"), std::string::npos) << "the title was shown";
    if (!had_player_file) {
        EXPECT_FALSE(file_exists(folder.file("spieler.dat")));
    }
    EXPECT_FALSE(file_exists(folder.file("share"))) << "made where the link points";
}

INSTANTIATE_TEST_SUITE_P(Files, StartWithAFaultyFile, ::testing::ValuesIn(start_faults),
                         [](const ::testing::TestParamInfo<StartFault>& test) { return std::string(test.param.name); });

// ---- The shared folder of the manual ------------------------------------------------

// Runs a program (no shell) with its output dropped; answers its exit status.
int run_quietly(std::vector<std::string> argv) { return testing::run_program(std::move(argv)).status; }

// A group and two of its members, made for the test and removed after it.
class Household {
public:
    Household() {
        std::string tag = std::to_string(::getpid());
        group_name_ = "trulen-hh-" + tag;
        if (run_quietly({"/usr/sbin/groupadd", group_name_}) != 0) {
            failure_ = "groupadd " + group_name_ + " failed";
            group_name_.clear();
            return;
        }
        for (std::string* name : {&anna_name_, &ben_name_}) {
            *name = (name == &anna_name_ ? "trulen-a-" : "trulen-b-") + tag;
            if (run_quietly({"/usr/sbin/useradd", "-M", "-N", "-g", group_name_, "-d", "/nonexistent", "-s",
                             "/usr/sbin/nologin", *name}) != 0) {
                failure_ = "useradd " + *name + " failed";
                name->clear();
                return;
            }
        }
        const group* g = ::getgrnam(group_name_.c_str());
        const passwd* a = ::getpwnam(anna_name_.c_str());
        if (g == nullptr || a == nullptr) {
            failure_ = "the new accounts cannot be looked up";
            return;
        }
        group_id = g->gr_gid;
        anna = a->pw_uid;
        const passwd* b = ::getpwnam(ben_name_.c_str());
        if (b == nullptr) {
            failure_ = "the new accounts cannot be looked up";
            return;
        }
        ben = b->pw_uid;
    }
    ~Household() {
        for (const std::string& name : {anna_name_, ben_name_})
            if (!name.empty()) run_quietly({"/usr/sbin/userdel", name});
        if (!group_name_.empty()) run_quietly({"/usr/sbin/groupdel", group_name_});
    }
    Household(const Household&) = delete;
    Household& operator=(const Household&) = delete;

    const std::string& failure() const { return failure_; }

    gid_t group_id = 0;
    uid_t anna = 0;
    uid_t ben = 0;

private:
    std::string group_name_, anna_name_, ben_name_;
    std::string failure_;
};

// Runs `body` in a child with the rights of `user` in `group` alone; answers
// what it answers (0..125), or 126 when the rights cannot be taken.
int as_user(uid_t user, gid_t group, const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) ::_exit(126);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the planting step met: 0 when the link stands, else the errno.
int plant_link(const std::string& target, const std::string& link) {
    if (::symlink(target.c_str(), link.c_str()) != 0) return errno;
    return 0;
}

// A member plants `spieler.dat` as a link to another member's file; that
// member's next game must refuse it and leave the file alone.
TEST(SharedFolder, ALinkPlantedByOneMemberNeverWritesIntoAnothersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "two users and a group need root";
    Household household;
    ASSERT_TRUE(household.failure().empty()) << household.failure();
    TempFolder root;
    change_mode(root.path(), 0755);
    TempFolder program_folder;
    const std::string program = game_program_for(household.ben, household.group_id, program_folder);
    if (program.empty()) GTEST_SKIP() << "the players can reach neither the game program nor a copy of it";
    // Ben's own file, outside the game folder.
    std::string bens_home = root.file("ben");
    fs::create_directories(bens_home);
    change_owner(bens_home, household.ben, household.group_id);
    std::string profile = bens_home + "/.profile";
    const std::vector<std::uint8_t> profile_bytes = {'e', 'x', 'p', 'o', 'r', 't', ' ', 'X', '=', '1', '\n'};
    write_file(profile, profile_bytes);
    change_owner(profile, household.ben, household.group_id);

    // The folder as the manual sets it up.
    std::string shared = root.file("shared");
    fs::create_directories(shared);
    write_file(shared + "/trulen.dat", fixture_level_file());
    write_file(shared + "/spieler.dat", {});
    for (const char* name : {"", "/trulen.dat", "/spieler.dat"}) change_owner(shared + name, 0, household.group_id);
    change_mode(shared, 03775);
    change_mode(shared + "/spieler.dat", 0664);
    change_mode(shared + "/trulen.dat", 0644);
    const std::string player_file = shared + "/spieler.dat";

    // The sticky bit keeps Anna from removing or replacing the root-owned files.
    EXPECT_EQ(
        as_user(household.anna, household.group_id, [&] { return ::unlink(player_file.c_str()) == 0 ? 0 : errno; }),
        EPERM);
    EXPECT_EQ(as_user(household.anna, household.group_id,
                      [&] {
                          std::string aside = shared + "/aside";
                          if (int failure = plant_link(profile, aside); failure != 0) return failure;
                          int result = ::rename(aside.c_str(), player_file.c_str()) == 0 ? 0 : errno;
                          ::unlink(aside.c_str());
                          return result;
                      }),
              EPERM);

    struct Planting {
        const char* what;
        mode_t folder_mode;
    };
    // In the folder of the manual before anyone has made the player file, and
    // in a folder without the sticky bit, where Anna may remove it.
    for (const Planting& planting :
         {Planting{"before the player file is made", 03775}, Planting{"in a folder without the sticky bit", 02775}}) {
        SCOPED_TRACE(planting.what);
        change_mode(shared, planting.folder_mode);
        fs::remove(player_file);
        ASSERT_EQ(as_user(household.anna, household.group_id, [&] { return plant_link(profile, player_file); }), 0);
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(player_file)));

        SessionOptions options;
        options.program = program;
        options.working_folder = shared;
        options.run_as_user = household.ben;
        options.run_as_group = household.group_id;
        PtySession game(options);
        ASSERT_TRUE(ends_with_status(game, 5));
        EXPECT_TRUE(terminal_given_back(game));
        EXPECT_TRUE(tells_then_reports(game,
                                       "Trulen kann " + shared +
                                           "/spieler.dat nicht oeffnen: dort steht ein symbolischer Verweis in "
                                           "einem Ordner, in dem auch andere schreiben duerfen, und dem folgt "
                                           "Trulen nicht.",
                                       "Runtime error 005 at 0001:0002."));
        EXPECT_EQ(read_file(profile), profile_bytes) << "Ben's file changed";
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(player_file))) << "the link was replaced";
    }

    // Ben's own folder, which only he may write, follows a link he made on purpose.
    std::string bens_folder = bens_home + "/trulen";
    fs::create_directories(bens_folder);
    write_file(bens_folder + "/trulen.dat", fixture_level_file());
    std::string bens_scores = bens_home + "/scores.dat";
    write_file(bens_scores, {});
    ASSERT_EQ(::symlink(bens_scores.c_str(), (bens_folder + "/spieler.dat").c_str()), 0);
    for (const std::string& path : {bens_folder, bens_scores, bens_folder + "/trulen.dat"})
        change_owner(path, household.ben, household.group_id);
    ASSERT_EQ(::lchown((bens_folder + "/spieler.dat").c_str(), household.ben, household.group_id), 0);
    change_mode(bens_folder, 0755);
    SessionOptions options;
    options.program = program;
    options.working_folder = bens_folder;
    options.run_as_user = household.ben;
    options.run_as_group = household.group_id;
    PtySession game(options);
    ASSERT_TRUE(pass_title_and_demo(game));
    ASSERT_TRUE(log_in_new_player(game, "Ben", "4711"));
    ASSERT_TRUE(leave_level_and_end(game));
    EXPECT_EQ(read_file(bens_scores).size(), 128u) << "the record went where Ben's link points";
}

}  // namespace
}  // namespace trulen::e2e
