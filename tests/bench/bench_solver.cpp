// The solver over our hard corpus and the shipped level set (or the level
// files given), each level in turn on this process's one core: per set the
// levels solved to the fewest pushes and moves, the total time, the slowest
// level, the states stored (per level also the fewest-push search's alone),
// bytes per state at the fullest search, and the
// process's peak memory. A level whose title ends in "pushes P, moves M"
// (or "pushes P") carries its proven figures; a result that differs, or an
// answer of unsolvable, is counted as wrong, and a level cut short by a limit
// as unknown.
// Run it pinned to one core: taskset -c 2 bench_solver [--seconds T] [--states S]
// [--moves-seconds M] [--same-crate-states N] [--no-gates] [--no-asides] [--no-conflicts]
// [--one-order-after-another] [FILES] (M: the moves search's own time once P
// is proven, unlimited unless given, so that the figures are those of the
// whole search and not of the level tool's default budget; N the push
// search's first tie order's budget alone, 0 for none; the last four switch
// off the gates, the raise for crates that must step aside, the conflicts of
// crates side by side with the bound's parity, and the two orders side by
// side, to measure each method alone).
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "levels/level_io.h"
#include "solver/solver.h"

namespace {

using namespace trulen::levels;

struct Totals {
    int levels = 0, solved = 0, moves_proven = 0, unknown = 0, wrong = 0;
    double seconds = 0, slowest = -1;
    std::string slowest_title;
    unsigned long long states = 0, slowest_states = 0;
    double bytes_per_state = 0;  // of the larger search of the level with the most states
    unsigned long long most_states = 0;
};

long peak_kib() {
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : -1;
}

// The figures at the end of a title: "..., pushes P, moves M", or "...,
// pushes P" where only the pushes are proven (moves is then -1).
bool proven_figures(const std::string& title, int& pushes, int& moves) {
    const std::size_t at = title.rfind("pushes ");
    if (at == std::string::npos) return false;
    char tail = 0;
    moves = -1;
    const int got = std::sscanf(title.c_str() + at, "pushes %d, moves %d%c", &pushes, &moves, &tail);
    if (got == 2) return true;
    moves = -1;
    return std::sscanf(title.c_str() + at, "pushes %d%c", &pushes, &tail) == 1;
}

bool run_set(const std::string& path, const SolveLimits& limits, Totals& t) {
    std::vector<LevelError> errors;
    std::string failure;
    const std::vector<TextLevel> levels = load_levels(path, errors, failure);
    if (!failure.empty() || !errors.empty() || levels.empty()) {
        std::fprintf(stderr, "bench_solver: cannot use %s %s\n", path.c_str(),
                     failure.empty() ? (errors.empty() ? "" : errors.front().text().c_str()) : failure.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const SolveResult r = solve(levels[i], limits);
        ++t.levels;
        t.seconds += r.seconds;
        t.states += r.states;
        int pushes = 0, moves = 0;
        const bool known = proven_figures(levels[i].title, pushes, moves);
        // A level of known figures called unsolvable (or invalid) is as wrong
        // as one of other figures; one cut short by a limit is neither, and
        // is counted apart so that a search that gives up shows.
        const bool solved = r.status == SolveStatus::Solved;
        const bool wrong = known && r.status != SolveStatus::Unknown &&
                           (!solved || r.pushes != pushes || (r.moves_optimal && moves >= 0 && r.moves != moves));
        t.solved += solved && !wrong;
        t.moves_proven += solved && r.moves_optimal && !wrong;
        t.unknown += r.status == SolveStatus::Unknown;
        t.wrong += wrong;
        if (r.seconds > t.slowest)
            t.slowest = r.seconds, t.slowest_title = levels[i].title, t.slowest_states = r.states;
        if (r.states > t.most_states && r.states > 0) {
            t.most_states = r.states;
            t.bytes_per_state =
                static_cast<double>(r.peak_bytes) / static_cast<double>(std::max<std::uint64_t>(r.peak_states, 1));
        }
        std::printf(
            "  %3zu %-10s crates %2d pushes %3d moves %4d%s states %9llu %8.3f s (pushes %9llu %8.3f s)  %s%s\n", i + 1,
            status_name(r.status), r.crates, r.pushes, r.moves, r.moves_optimal ? " " : "?",
            static_cast<unsigned long long>(r.states), r.seconds, static_cast<unsigned long long>(r.push_states),
            r.push_seconds, levels[i].title.c_str(), wrong ? "  WRONG" : "");
        std::fflush(stdout);
    }
    return true;
}

void report(const char* name, const Totals& t) {
    std::printf(
        "%s: solved %d of %d, their moves proven on %d (%d unknown, %d wrong), %.3f s in all, slowest %.3f s "
        "(%s, %llu states), %llu states, %.1f bytes a state, peak memory %.1f MiB\n",
        name, t.solved, t.levels, t.moves_proven, t.unknown, t.wrong, t.seconds, t.slowest, t.slowest_title.c_str(),
        t.slowest_states, t.states, t.bytes_per_state, static_cast<double>(peak_kib()) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    SolveLimits limits;
    limits.max_moves_seconds = 1e9;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            limits.max_seconds = std::atof(argv[++i]);
        } else if (arg == "--moves-seconds" && i + 1 < argc) {
            limits.max_moves_seconds = std::atof(argv[++i]);
        } else if (arg == "--states" && i + 1 < argc) {
            limits.max_states = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--same-crate-states" && i + 1 < argc) {
            limits.same_crate_states = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--no-gates") {
            limits.gates = false;
        } else if (arg == "--no-conflicts") {
            limits.conflicts = false;
        } else if (arg == "--no-asides") {
            limits.asides = false;
        } else if (arg == "--one-order-after-another") {
            limits.both_orders = false;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.empty())
        paths = {TRULEN_SOURCE_DIR "/tests/bench/levels/corpus.txt", TRULEN_SOURCE_DIR "/data/trulen.dat"};
    bool ok = true;
    std::vector<std::pair<std::string, Totals>> sets;
    for (const auto& path : paths) {
        Totals t;
        if (!run_set(path, limits, t)) {
            ok = false;
            continue;
        }
        report(path.c_str(), t);
        sets.emplace_back(path, t);
        ok = ok && t.solved == t.levels;
    }
    std::printf("\n");
    for (const auto& [path, t] : sets) report(path.c_str(), t);
    return ok ? 0 : 1;
}
