// The level tool's commands behind its command line, callable in-process so
// that a fuzz target can hand it any argument vector.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace trulen::levels {

// Bounds laid over whatever the command line asks for, and a folder that
// file names are taken in; the real tool has none of either.
struct ToolBounds {
    std::uint64_t max_states = std::numeric_limits<std::uint64_t>::max();
    double max_seconds = std::numeric_limits<double>::max();
    int max_count = std::numeric_limits<int>::max();
    int max_tries = std::numeric_limits<int>::max();
    std::uint64_t max_pull_states = std::numeric_limits<std::uint64_t>::max();
    std::string folder;
};

// Runs one command line (argv[0] the program's name, argv[1] the command);
// answers the exit status: 0 done, 1 a failure, 2 a command line not
// understood. Results go to `out`, messages to `err`, progress too when `err`
// is a terminal. Uses getopt_long, so it is not for two threads at once.
int run_level_tool(int argc, char** argv, std::FILE* out, std::FILE* err, const ToolBounds& bounds = {});

}  // namespace trulen::levels
