// Programs run to their end outside a terminal, as a script runs them: their
// status and what they wrote, with the environment changed as a test says.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace trulen::e2e {

struct Outcome {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Our environment with `changes` applied: "NAME=value" sets, a bare "NAME" removes.
std::vector<std::string> environment_with(const std::vector<std::string>& changes);

// Runs `argv` (a path or a name looked up in PATH) to its end, standard input
// closed, and collects what it writes.
Outcome run(std::vector<std::string> argv, const std::vector<std::string>& changes = {});

// The status and both outputs, for a failure message.
std::string describe(const Outcome& o);

bool on_path(const std::string& program);
bool is_root();
// The permission bits of `path`; fails the test (by exception) when it cannot be asked.
mode_t mode_of(const std::string& path);

// An ordinary user made for a test (needs root, useradd and setpriv), removed
// again at its end; error() says why it could not be made.
class MadeUser {
public:
    explicit MadeUser(const std::string& home);
    ~MadeUser();
    MadeUser(const MadeUser&) = delete;
    MadeUser& operator=(const MadeUser&) = delete;

    const std::string& error() const { return error_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }
    // `argv` as this user, with `home` as HOME and no DESTDIR.
    Outcome run_as(std::vector<std::string> argv, const std::string& home) const;

private:
    std::string name_;
    std::string error_;
    bool made_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace trulen::e2e
