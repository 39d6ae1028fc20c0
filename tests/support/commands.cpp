/*
 * Runs outside commands for the end-to-end tests and lends them a throwaway system account. The
 * commands here go through run, which hands back an Outcome, so a failing command is seen in its
 * status. MadeUser creates the account on construction and deletes it on destruction; it keeps a
 * failure in error_ instead of throwing.
 */
#include "commands.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace trulen::e2e {

Outcome run(std::vector<std::string> argv, const std::vector<std::string>& changes) {
    testing::RunOptions options;
    options.environment = changes;
    return testing::run_program(std::move(argv), options);
}

bool on_path(const std::string& program) {
    // The name reaches the shell as $0 and not as script text, so spaces or quotes in it are not
    // interpreted.
    return run({"sh", "-c", "command -v \"$0\" >/dev/null", program}).status == 0;
}

bool is_root() { return ::geteuid() == 0; }

mode_t mode_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category(), "stat " + path);
    return st.st_mode & 07777;
}

MadeUser::MadeUser(const std::string& home) : name_("trulen-t" + std::to_string(::getpid())) {
    Outcome o = run({"useradd", "--home-dir", home, "--no-create-home", "--shell", "/bin/sh", "--user-group", name_});
    if (o.status != 0) {
        error_ = "useradd failed: " + describe(o);
        return;
    }
    // Set before the lookup, so that the destructor deletes the account even when getpwnam does
    // not find it.
    made_ = true;
    const passwd* entry = ::getpwnam(name_.c_str());
    if (entry == nullptr) {
        error_ = "the user made is not found";
        return;
    }
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
}

MadeUser::~MadeUser() {
    if (!made_) return;
    run({"userdel", name_});
    run({"groupdel", name_});  // where userdel leaves the user's own group
}

Outcome MadeUser::run_as(std::vector<std::string> argv, const std::string& home) const {
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                               "--clear-groups", "env", "HOME=" + home, "DESTDIR="});
    return run(argv);
}

}  // namespace trulen::e2e
