// The machine's users, its player file and the lock around them, for the tests.
#include "machine.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace trulen::e2e {

namespace fs = std::filesystem;

// Changes the real machine for tests that need other users or an installed player file, and puts
// it back afterwards. MachineLock keeps test processes from doing so at the same time, so it has
// to be held around the other two. MadeUsers and MachinePlayerFile do not throw when a step is
// refused: they note a reason in failure_ and stop, and their destructors take back what was
// recorded as made until then.
int shell(const std::string& command) {
    int status = std::system(command.c_str());
    // Follows the shell's own convention: exit status 3 gives 3, and death by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

MachineLock::MachineLock() {
    const char* path =
        fs::is_directory("/run/lock") ? "/run/lock/trulen-machine-tests.lock" : "/tmp/trulen-machine-tests.lock";
    // Close-on-exec keeps the lock out of programs started meanwhile, which could otherwise hold
    // it longer than this object. A symbolic link at the path is refused.
    fd_ = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), path);
    // Blocks until the other holder lets go. A signal may interrupt the wait, which then starts
    // again.
    while (::flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "flock");
}

// Closing the descriptor releases the lock. The file stays for the next run.
MachineLock::~MachineLock() { ::close(fd_); }

namespace {

// Stored as the comment field of a made user, where a later run looks for it before it removes a
// user of that name.
constexpr const char* made_mark = "made by the trulen tests";

void remove_user(const std::string& name) {
    passwd* entry = ::getpwnam(name.c_str());
    if (entry == nullptr) return;
    // Without -r, userdel leaves the home folder where it is.
    shell("userdel '" + name + "' 2>/dev/null");
}

}  // namespace

MadeUsers::MadeUsers(const std::vector<std::string>& names, const std::string& homes) {
    if (::geteuid() != 0) {
        failure_ = "making users needs root";
        return;
    }
    if (shell("command -v useradd >/dev/null && command -v userdel >/dev/null") != 0) {
        failure_ = "useradd or userdel is missing (Debian package passwd)";
        return;
    }
    for (const std::string& name : names) {
        // One left behind by a run that was killed is ours to remove; any
        // other user of the name is the machine's, and the test stops.
        if (passwd* entry = ::getpwnam(name.c_str()); entry != nullptr) {
            if (std::string(entry->pw_gecos) != made_mark) {
                failure_ = "a user " + name + " exists already";
                return;
            }
            remove_user(name);
        }
        std::string home = homes + "/" + name;
        if (shell("useradd --create-home --home-dir '" + home + "' --shell /bin/sh --comment '" + made_mark + "' '" +
                  name + "'") != 0) {
            failure_ = "useradd " + name + " failed";
            return;
        }
        // Recorded as soon as useradd has worked, so that the destructor removes the user even if
        // the lookup below fails.
        names_.push_back(name);
        passwd* entry = ::getpwnam(name.c_str());
        if (entry == nullptr) {
            failure_ = "the user " + name + " cannot be found after useradd";
            return;
        }
        uids_.push_back(entry->pw_uid);
        gids_.push_back(entry->pw_gid);
        homes_.push_back(home);
        ::chmod(home.c_str(), 0755);
    }
}

MadeUsers::~MadeUsers() {
    for (const std::string& name : names_) remove_user(name);
}

gid_t games_group() {
    group* entry = ::getgrnam("games");
    // The value -1 stands for "no such group".
    return entry == nullptr ? static_cast<gid_t>(-1) : entry->gr_gid;
}

MachinePlayerFile::MachinePlayerFile(const std::string& path) : path_(path) {
    gid_t games = games_group();
    if (games == static_cast<gid_t>(-1)) {
        failure_ = "the machine has no group games";
        return;
    }
    // Asks about the path itself and not a link's target, so a dangling link counts as existing
    // too.
    if (fs::exists(fs::symlink_status(path))) {
        failure_ = path + " exists already (an installed trulen?), and a test leaves it alone";
        return;
    }
    fs::path folder = fs::path(path).parent_path();
    std::vector<fs::path> missing;
    // Collects the missing folders from the inside out: with just /a present, /a/b/c/file gives
    // /a/b/c and then /a/b, which the next loop makes in reverse. The path must be absolute, or
    // the walk upwards finds no existing folder to stop at.
    for (fs::path f = folder; !fs::exists(f); f = f.parent_path()) missing.push_back(f);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // mkdir's mode is cut by the umask, so chmod sets it again in full.
        if (::mkdir(it->c_str(), 0755) != 0 || ::chmod(it->c_str(), 0755) != 0) {
            failure_ = "cannot make " + it->string();
            return;
        }
        made_folders_.push_back(it->string());
    }
    // Applies to the innermost folder, and just when it was made here. A folder that was there
    // already keeps its owner.
    if (!missing.empty() && ::chown(folder.c_str(), 0, games) != 0) {
        failure_ = "cannot give " + folder.string() + " to games";
        return;
    }
    // O_EXCL refuses a file that appeared since the check above. The mode opens to the group after
    // the group has been set, so the previous group gets no access in between.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchown(fd, 0, games) != 0 || ::fchmod(fd, 0660) != 0) {
        if (fd >= 0) ::close(fd);
        failure_ = "cannot make " + path;
        return;
    }
    ::close(fd);
    made_file_ = true;
}

MachinePlayerFile::~MachinePlayerFile() {
    if (made_file_) ::unlink(path_.c_str());
    // Innermost first, since rmdir removes empty folders only.
    for (auto it = made_folders_.rbegin(); it != made_folders_.rend(); ++it) ::rmdir(it->c_str());
}

}  // namespace trulen::e2e
