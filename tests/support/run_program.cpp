// Running a program and collecting its output.
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

// Starts a program with fork and exec, drains its standard output and standard error together
// until both end, and only then waits for its exit status. The environment and the pointer arrays
// are built before the fork, so the child has little left to do before the exec. A failed call in
// the parent becomes a std::system_error; a failure in the child can only show as status 126 or
// 127.
extern char** environ;

namespace trulen::testing {
namespace {

// Reads errno, so it must be called before anything else can overwrite it.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    // Without a '=', find gives npos and substr keeps the whole string, so "TERM=x" and "TERM"
    // both give "TERM".
    auto name_of = [](const std::string& s) { return s.substr(0, s.find('=')); };
    std::vector<std::string> result;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string assignment = *e;
        bool changed = false;
        for (const std::string& c : changes) changed = changed || name_of(c) == name_of(assignment);
        if (!changed) result.push_back(assignment);
    }
    // A bare name did its work above, by dropping the inherited entry.
    for (const std::string& c : changes)
        if (c.find('=') != std::string::npos) result.push_back(c);
    return result;
}

}  // namespace

Outcome run_program(std::vector<std::string> argv, const RunOptions& options) {
    std::vector<std::string> environment = environment_with(options.environment);
    std::vector<char*> args = exec_pointers(argv);
    std::vector<char*> envp = exec_pointers(environment);
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) fail("pipe");
    if (options.err_to_terminal) {
        if (::openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0) fail("openpty");
        ::fcntl(err[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(err[1], F_SETFD, FD_CLOEXEC);
    } else if (::pipe2(err, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    pid_t pid = ::fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDONLY);
        int to = options.out_to_full_device ? ::open("/dev/full", O_WRONLY) : out[1];
        // The copies on 0, 1 and 2 do not inherit close-on-exec, so they outlive the exec while
        // the pipe ends they came from close.
        if (null < 0 || to < 0 || ::dup2(null, 0) < 0 || ::dup2(to, 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(126);
        if (options.file_size_limit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                               static_cast<rlim_t>(options.file_size_limit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(errno == ENOENT ? 127 : 126);
    }
    ::close(out[1]);
    ::close(err[1]);
    Outcome outcome;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open_count = 2;
    // Both outputs are read in one loop, since a program blocked on one full pipe would never
    // finish the other.
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            fail("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // The end of a pipe, or EIO once the program has closed its side of the terminal.
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, so the loop goes on with the other output
                // alone.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) fail("waitpid");
    // A program ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

std::string describe(const Outcome& o) {
    return "status " + std::to_string(o.status) + "\nstdout:\n" + o.out + "\nstderr:\n" + o.err;
}

std::vector<char*> exec_pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace trulen::testing
