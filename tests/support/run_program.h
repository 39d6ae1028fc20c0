// Running a program to its end outside a terminal and collecting what it
// writes: the one way the tests start the game's tools, installers and the
// system's commands.
#pragma once

#include <string>
#include <vector>

namespace trulen::testing {

struct Outcome {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

struct RunOptions {
    // Our environment with these applied: "NAME=value" sets, a bare "NAME" removes.
    std::vector<std::string> environment;
    bool out_to_full_device = false;  // standard output is /dev/full, so every write fails
    bool err_to_terminal = false;     // standard error is a pseudo-terminal, read as it writes
    long long file_size_limit = -1;   // RLIMIT_FSIZE in bytes, when not negative
};

// Runs `argv` (a path, or a name looked up in PATH) with standard input
// closed. Throws std::system_error when the program cannot be started at all;
// a program that is not found ends with status 127.
Outcome run_program(std::vector<std::string> argv, const RunOptions& options = {});

// The strings' characters as the null-ended array execve wants; valid while
// `strings` is unchanged.
std::vector<char*> exec_pointers(std::vector<std::string>& strings);

// The status and both outputs, for failure messages.
std::string describe(const Outcome& outcome);

}  // namespace trulen::testing
