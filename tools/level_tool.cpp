// trulen-level: builds the game's level file from levels in text, shows any
// level file as text, solves and checks levels, and generates new ones.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "generator.h"
#include "level_io.h"
#include "level_text.h"
#include "solver.h"

using namespace trulen;
using namespace trulen::levels;

namespace {

// Command line front end of the level tool. main takes the first argument as the command, has
// parse_args sort the rest into one Args, and hands that to the matching command function, whose
// answer becomes the exit code: 0 for success, 1 for a run that failed or found a level wanting, 2
// from usage for a malformed command line. Commands that work on existing levels read them through
// load, which reports faults on stderr, and show and solve narrow them to one level with
// level_choice.
int usage() {
    std::cerr << "usage:\n"
                 "  trulen-level build LEVELS.txt TRULEN.dat [--pick LIST]\n"
                 "      LIST: level numbers and ranges of the collection, e.g. 1-40,45,51-59 (fifty in all)\n"
                 "  trulen-level show TRULEN.dat [N]\n"
                 "  trulen-level solve LEVELS.txt|TRULEN.dat [N] [--states S] [--seconds T]\n"
                 "  trulen-level check [LEVELS.txt|TRULEN.dat] [--max-moves M] [--states S] [--seconds T]\n"
                 "  trulen-level generate OUT.txt [--seed S] [--count N] [--crates K] [--size WxH] [--tries T] [--pull-states P] [--no-trim]\n";
    return 2;
}

// One record serves all commands, so an option that the given command has no use for is parsed and
// then ignored. `plain` keeps the arguments that are not options in their order, without the
// command itself.
struct Args {
    std::vector<std::string> plain;
    std::string pick;
    SolveLimits limits;
    // 0 sets no limit: cmd_check compares only when this is above 0.
    int max_moves = 0;
    GeneratorOptions gen;
    int count = 1;
    // Set on a malformed option and not cleared again; parsing runs on to the end and main then
    // answers with the usage text.
    bool bad = false;
};

bool to_number(const std::string& text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // strtoll leaves `end` at the first character it cannot use, so "12x" stops at the x and is
    // refused. Empty text needs its own test, because there `end` already stands at the
    // terminator. A minus sign is accepted, so callers check the range themselves.
    return !text.empty() && *end == '\0';
}

Args parse_args(int argc, char** argv) {
    Args a;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves the loop's own `i` past it, so
        // that the loop does not meet the value again as an argument. With nothing left it marks
        // the line as bad and gives an empty string.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                a.bad = true;
                return {};
            }
            return argv[++i];
        };
        long long n = 0;
        if (arg == "--pick") {
            a.pick = value();
        } else if (arg == "--states") {
            // to_number fills n before the range test reads it. The right side of |= runs even
            // when `bad` is already set, so the option's value is consumed either way.
            a.bad |= !to_number(value(), n) || n <= 0;
            a.limits.max_states = static_cast<std::uint64_t>(n);
        } else if (arg == "--seconds") {
            a.limits.max_seconds = std::atof(value().c_str());
        } else if (arg == "--max-moves") {
            a.bad |= !to_number(value(), n) || n <= 0;
            a.max_moves = static_cast<int>(n);
        } else if (arg == "--seed") {
            // No range test here: any whole number will do as a seed, and a negative one wraps
            // round, -1 becoming the highest 64-bit value.
            a.bad |= !to_number(value(), n);
            a.gen.seed = static_cast<std::uint64_t>(n);
        } else if (arg == "--count") {
            a.bad |= !to_number(value(), n) || n <= 0;
            a.count = static_cast<int>(n);
        } else if (arg == "--crates") {
            a.bad |= !to_number(value(), n) || n <= 0 || n > 12;
            a.gen.crates = static_cast<int>(n);
        } else if (arg == "--tries") {
            a.bad |= !to_number(value(), n) || n <= 0;
            a.gen.tries = static_cast<int>(n);
        } else if (arg == "--pull-states") {
            a.bad |= !to_number(value(), n) || n <= 0;
            a.gen.max_pull_states = static_cast<std::uint64_t>(n);
        } else if (arg == "--no-trim") {
            a.gen.trim = false;
        } else if (arg == "--size") {
            const std::string v = value();
            // Both numbers must be there: "4x3" gives width 4 and height 3, while "4" reads only
            // one and is refused. The limits on the size are left to generate_level.
            if (std::sscanf(v.c_str(), "%dx%d", &a.gen.width, &a.gen.height) != 2) a.bad = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            a.bad = true;
        } else {
            a.plain.push_back(arg);
        }
    }
    return a;
}

// Levels of a file, with every error reported; false when there were any.
bool load(const std::string& path, std::vector<TextLevel>& levels) {
    std::vector<LevelError> errors;
    std::string failure;
    levels = load_levels(path, errors, failure);
    // `failure` concerns the file as a whole, `errors` single levels in it. In the second case
    // `levels` keeps what load_levels returned, which cmd_check goes on to use.
    if (!failure.empty()) {
        std::cerr << "trulen-level: " << failure << "\n";
        return false;
    }
    for (const LevelError& e : errors) std::cerr << path << ": " << e.text() << "\n";
    return errors.empty();
}

// "N" of the arguments: a level number within the file, 0 for all.
bool level_choice(const Args& a, std::size_t index, std::size_t count, std::size_t& chosen) {
    chosen = 0;
    if (a.plain.size() <= index) return true;
    long long n = 0;
    // A typed 0 is refused, as 0 in `chosen` stands for all levels and is given only when the
    // argument is absent.
    if (!to_number(a.plain[index], n) || n < 1 || static_cast<std::size_t>(n) > count) {
        std::cerr << "trulen-level: no level " << a.plain[index] << " (the file has " << count << ")\n";
        return false;
    }
    chosen = static_cast<std::size_t>(n);
    return true;
}

int cmd_build(const Args& a) {
    if (a.plain.size() != 2) return usage();
    std::vector<TextLevel> all;
    if (!load(a.plain[0], all)) {
        std::cerr << "trulen-level: nothing written\n";
        return 1;
    }
    std::vector<TextLevel> chosen;
    std::vector<std::string> messages;
    const bool ok = select_for_file(all, a.pick, chosen, messages);
    // Messages are printed either way: after success they are notes under the tool's name, after
    // failure they are faults under the input's path.
    for (const std::string& m : messages) std::cerr << (ok ? "trulen-level: " : a.plain[0] + ": ") << m << "\n";
    if (!ok) {
        std::cerr << "trulen-level: nothing written\n";
        return 1;
    }
    std::string error;
    // The output is first touched here, after loading and selection have both succeeded, so a
    // faulty collection leaves an existing file alone.
    if (!write_whole_file(a.plain[1], records_of(chosen), error)) {
        std::cerr << "trulen-level: " << error << "\n";
        return 1;
    }
    std::cout << "wrote " << chosen.size() << " levels to " << a.plain[1] << "\n";
    return 0;
}

int cmd_show(const Args& a) {
    if (a.plain.empty() || a.plain.size() > 2) return usage();
    std::string contents, error;
    if (!read_whole_file(a.plain[0], contents, error)) {
        std::cerr << "trulen-level: " << error << "\n";
        return 1;
    }
    // show takes only files of whole records, and this test gives a clearer answer than a parse
    // error would. load then reads the file a second time to decode it.
    if (contents.empty() || contents.size() % level_record_size != 0) {
        std::cerr << "trulen-level: " << a.plain[0] << " is no level file (" << contents.size()
                  << " bytes, not a multiple of " << level_record_size << ")\n";
        return 1;
    }
    std::vector<TextLevel> levels;
    if (!load(a.plain[0], levels)) return 1;
    std::size_t n = 0;
    if (!level_choice(a, 1, levels.size(), n)) return 1;
    // The braces copy the chosen level before the vector is overwritten, so taking it from the
    // same vector is sound.
    if (n > 0) levels = {levels[n - 1]};
    std::cout << format_collection(levels);
    // Flushed so that a failed write, to a full disk for instance, shows in the stream's state and
    // so in the exit code.
    std::cout.flush();
    return std::cout ? 0 : 1;
}

void print_result(std::size_t number, const TextLevel& level, const SolveResult& r) {
    std::printf("level %zu (%s): %s", number, level.title.c_str(), status_name(r.status));
    if (r.status == SolveStatus::Solved)
        std::printf(", crates %d, pushes %d, moves %d%s", r.crates, r.pushes, r.moves,
                    r.moves_optimal ? "" : " (moves not proven fewest)");
    if (!r.reason.empty()) std::printf(" (%s)", r.reason.c_str());
    std::printf(", %.3f s, %llu states\n", r.seconds, static_cast<unsigned long long>(r.states));
    if (r.status == SolveStatus::Solved) std::printf("%s\n", r.solution.c_str());
}

int cmd_solve(const Args& a) {
    if (a.plain.empty() || a.plain.size() > 2) return usage();
    std::vector<TextLevel> levels;
    if (!load(a.plain[0], levels)) return 1;
    std::size_t n = 0;
    if (!level_choice(a, 1, levels.size(), n)) return 1;
    int failures = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Skipping keeps the numbering of the file: with n = 3 only i = 2 is solved, and it is
        // printed as level 3.
        if (n > 0 && i + 1 != n) continue;
        const SolveResult r = solve(levels[i], a.limits);
        print_result(i + 1, levels[i], r);
        // Flushed level by level, so finished results can be seen while a long search is still
        // running.
        std::fflush(stdout);
        if (r.status != SolveStatus::Solved) ++failures;
    }
    return failures == 0 ? 0 : 1;
}

int cmd_check(const Args& a) {
    if (a.plain.size() > 1) return usage();
    const std::string path = a.plain.empty() ? "trulen.dat" : a.plain[0];
    std::vector<TextLevel> levels;
    // A load error does not end the check. The levels that were read are still solved, and `ok`
    // stays false, so the exit code is 1.
    bool ok = load(path, levels);
    std::printf("%3s %6s %6s %6s %10s %8s  %s\n", "no", "crates", "pushes", "moves", "states", "seconds", "title");
    // Starting below zero makes the first level the slowest so far even if its time is 0.
    double total = 0, slowest = -1;
    std::size_t slowest_level = 0;
    unsigned long long states = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const SolveResult r = solve(levels[i], a.limits);
        total += r.seconds;
        states += r.states;
        if (r.seconds > slowest) slowest = r.seconds, slowest_level = i + 1;
        std::string note;
        // The first branch that fits gives the only note, so a solution that is both unproven and
        // over the move limit is reported as unproven. Unlike cmd_solve, this command also fails
        // for a solution not proven fewest in moves.
        if (r.status != SolveStatus::Solved) {
            note = std::string("  ") + status_name(r.status) + (r.reason.empty() ? "" : ": " + r.reason);
            ok = false;
        } else if (!r.moves_optimal) {
            note = "  moves not proven fewest";
            ok = false;
        } else if (a.max_moves > 0 && r.moves > a.max_moves) {
            note = "  more than " + std::to_string(a.max_moves) + " moves";
            ok = false;
        }
        std::printf("%3zu %6d %6d %6d %10llu %8.3f  %s%s\n", i + 1, r.crates, r.pushes, r.moves,
                    static_cast<unsigned long long>(r.states), r.seconds, levels[i].title.c_str(), note.c_str());
        std::fflush(stdout);
    }
    std::printf("%zu levels, %.3f s in all, slowest level %zu (%.3f s), %llu states: %s\n", levels.size(), total,
                slowest_level, slowest, states, ok ? "all solved" : "NOT all solved");
    return ok ? 0 : 1;
}

int cmd_generate(const Args& a) {
    if (a.plain.size() != 1) return usage();
    std::vector<TextLevel> made;
    GeneratorOptions options = a.gen;
    // Each round uses the next seed: --seed 7 --count 3 tries 7, 8 and 9. A seed that gives no
    // level is reported and not replaced, so the file may hold fewer levels than asked for.
    for (int k = 0; k < a.count; ++k) {
        GeneratedLevel g;
        if (!generate_level(options, g)) {
            std::cerr << "trulen-level: no level found for seed " << options.seed << "\n";
        } else {
            std::printf("seed %llu: crates %d, pushes %d, moves %d, changes %d, solver states %llu\n",
                        static_cast<unsigned long long>(options.seed), g.crates, g.pushes, g.moves, g.changes,
                        static_cast<unsigned long long>(g.solver_states));
            std::fflush(stdout);
            made.push_back(g.level);
        }
        ++options.seed;
    }
    std::string error;
    // Written once, after the last seed, and even when no level was made; the exit code is then 1.
    if (!write_whole_file(a.plain[0], format_collection(made), error)) {
        std::cerr << "trulen-level: " << error << "\n";
        return 1;
    }
    return made.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    const Args a = parse_args(argc, argv);
    if (a.bad) return usage();
    if (command == "build") return cmd_build(a);
    if (command == "show") return cmd_show(a);
    if (command == "solve") return cmd_solve(a);
    if (command == "check") return cmd_check(a);
    if (command == "generate") return cmd_generate(a);
    return usage();
}
