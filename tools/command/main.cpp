// trulen-level: builds the game's level file from levels in text, shows any
// level file as text, solves and checks levels, and generates new ones.
#include <csignal>
#include <cstdio>

#include "command/level_tool.h"

int main(int argc, char** argv) {
    // A file-size limit then fails the write, which leaves the old file as it was, instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    return trulen::levels::run_level_tool(argc, argv, stdout, stderr);
}
