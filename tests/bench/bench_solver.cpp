// The solver over the shipped level set (or any level file or text given):
// total time, the slowest level and the states it stored, on one core.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "level_io.h"
#include "solver.h"

int main(int argc, char** argv) {
    using namespace trulen::levels;
    const std::string path = argc > 1 ? argv[1] : TRULEN_SOURCE_DIR "/data/trulen.dat";
    std::vector<LevelError> errors;
    std::string failure;
    const std::vector<TextLevel> levels = load_levels(path, errors, failure);
    if (!failure.empty() || !errors.empty() || levels.empty()) {
        std::fprintf(stderr, "bench_solver: cannot use %s %s\n", path.c_str(),
                     failure.empty() ? (errors.empty() ? "" : errors.front().text().c_str()) : failure.c_str());
        return 1;
    }
    double total = 0, slowest = -1;
    std::size_t slowest_level = 0;
    unsigned long long states = 0, slowest_states = 0, most_states = 0;
    int unsolved = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const SolveResult r = solve(levels[i]);
        total += r.seconds;
        states += r.states;
        most_states = std::max<unsigned long long>(most_states, r.states);
        if (r.status != SolveStatus::Solved || !r.moves_optimal) ++unsolved;
        if (r.seconds > slowest) {
            slowest = r.seconds;
            slowest_level = i + 1;
            slowest_states = r.states;
        }
        std::printf("level %2zu: %-10s crates %2d pushes %3d moves %3d states %9llu %8.3f s\n", i + 1,
                    status_name(r.status), r.crates, r.pushes, r.moves, static_cast<unsigned long long>(r.states),
                    r.seconds);
    }
    std::printf("levels          %zu (%d not solved to the fewest moves)\n", levels.size(), unsolved);
    std::printf("total time      %.3f s\n", total);
    std::printf("slowest level   %zu: %.3f s, %llu states\n", slowest_level, slowest, slowest_states);
    std::printf("states visited  %llu in all, at most %llu for one level\n", states, most_states);
    return unsolved == 0 ? 0 : 1;
}
