/*
 * Runs child programs through fork and exec and gathers their status and output; the program
 * lookup and the temporary user are built on that same call. Control in `run` goes from the merged
 * environment to the child, then through draining both pipes, and last to reaping. A system call
 * failing in the parent throws, whereas a failed exec only shows as status 126 or 127.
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

namespace trulen::e2e {

// Our environment with `changes` applied: "NAME=value" sets, a bare "NAME" removes.
std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    // Without a '=' the find gives npos and substr keeps the whole string, so "HOME" and "HOME=/x"
    // both yield "HOME".
    auto name_of = [](const std::string& s) { return s.substr(0, s.find('=')); };
    std::vector<std::string> result;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string assignment = *e;
        bool changed = false;
        for (const std::string& c : changes) changed = changed || name_of(c) == name_of(assignment);
        if (!changed) result.push_back(assignment);
    }
    for (const std::string& c : changes)
        if (c.find('=') != std::string::npos) result.push_back(c);
    return result;
}

namespace {

// The result points into `strings`, which must outlive it unchanged; exec finds the end of the
// list by the closing null.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

// Runs `argv` (a path or a name looked up in PATH) to its end, standard input
// closed, and collects what it writes.
Outcome run(std::vector<std::string> argv, const std::vector<std::string>& changes) {
    std::vector<std::string> environment = environment_with(changes);
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(environment);
    int out[2], err[2];
    // Close-on-exec keeps the pipe ends out of the started program; the copies dup2 makes on 1 and
    // 2 do not carry the flag.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    pid_t pid = ::fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    // A bare name is looked up in this process's PATH; a PATH in `changes` only reaches the
    // started program.
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(126);
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(errno == ENOENT ? 127 : 126);
    }
    ::close(out[1]);
    ::close(err[1]);
    Outcome outcome;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open_count = 2;
    // Both pipes are drained together: a child blocked on a full stderr would never finish if only
    // stdout were read first.
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, so the other output can still be drained.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    // An exit with 3 gives 3; an end by SIGTERM (15) gives 143.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

std::string describe(const Outcome& o) {
    return "status " + std::to_string(o.status) + "\nstdout:\n" + o.out + "\nstderr:\n" + o.err;
}

bool on_path(const std::string& program) {
    // The name travels as `$0`, so the shell does not parse it as code.
    return run({"sh", "-c", "command -v \"$0\" >/dev/null", program}).status == 0;
}

bool is_root() { return ::geteuid() == 0; }

mode_t mode_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category(), "stat " + path);
    // The mask drops the file type: 0100644 becomes 0644.
    return st.st_mode & 07777;
}

MadeUser::MadeUser(const std::string& home) : name_("trulen-t" + std::to_string(::getpid())) {
    Outcome o = run({"useradd", "--home-dir", home, "--no-create-home", "--shell", "/bin/sh", "--user-group", name_});
    if (o.status != 0) {
        error_ = "useradd failed: " + describe(o);
        return;
    }
    // Set before the lookup, so the destructor removes the user even if that fails.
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
    // Needs an empty error(): until the lookup succeeds both ids are 0, which is root.
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                               "--clear-groups", "env", "HOME=" + home, "DESTDIR="});
    return run(argv);
}

}  // namespace trulen::e2e
