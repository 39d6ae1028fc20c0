// The level tool's commands: build, show, solve, check and generate. Every
// value on the command line is read whole and within its limits, or the run
// ends with the usage error before anything is read or written.
#include "command/level_tool.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "generator/generator.h"
#include "levels/level_io.h"
#include "levels/level_text.h"
#include "solver/solver.h"

namespace trulen::levels {
namespace {

// Turns a command line into one of five jobs on level files and answers the exit status. The entry
// point at the end parses everything into an argument record first, then hands it to the command's
// function. These load levels, call the solver or generator, and send results to one stream and
// errors and progress to the other through a shared output object. Each command that gets as far
// as printing results ends through that object's finish, so results that could not be written turn
// success into failure. The solving and generating commands also cap the user's limits by bounds
// from the caller.
constexpr const char* summary =
    "usage:\n"
    "  trulen-level build LEVELS.txt TRULEN.dat [--pick LIST]\n"
    "  trulen-level show TRULEN.dat [N]\n"
    "  trulen-level solve LEVELS.txt|TRULEN.dat [N] [--states S] [--seconds T]\n"
    "                     [--moves-seconds W]\n"
    "  trulen-level check [LEVELS.txt|TRULEN.dat] [--max-moves M] [--states S] [--seconds T]\n"
    "                     [--moves-seconds W]\n"
    "  trulen-level generate OUT.txt [--seed S] [--count N] [--crates K] [--size WxH] [--tries T]\n"
    "                        [--pull-states P] [--beam N] [--no-trim]\n"
    "  trulen-level --help\n";

// Printed after the summary for --help only. The limits here are plain text; take_value enforces
// them, so a changed limit must be changed in both places, and in its error message.
constexpr const char* help_text =
    "options, with their defaults and limits:\n"
    "  --pick LIST        levels of the collection by number, e.g. 1-40,45,51-59 (fifty in all);\n"
    "                     default the first fifty\n"
    "  --states S         states per solver search, 1 to 1000000000 (20000000)\n"
    "  --seconds T        seconds per level, above 0 and at most 1000000 (60)\n"
    "  --moves-seconds W  seconds of the search for the fewest moves once the fewest pushes\n"
    "                     are known, 0 to 1000000, within T; its moves are marked when cut\n"
    "                     short (4, and not past 8 s of the level)\n"
    "  --max-moves M      check fails a level of more moves, 1 to 1000000 (no limit)\n"
    "  --seed S           first seed, 0 to 18446744073709551615 (1)\n"
    "  --count N          levels to make, 1 to 100000 (1)\n"
    "  --crates K         crates of a level, 1 to 12 (3)\n"
    "  --size WxH         room of W by H templates of 3 x 3 squares, 1x1 to 5x4 (3x3)\n"
    "  --tries T          rooms tried for each level, 1 to 100000 (20)\n"
    "  --pull-states P    states of the search that makes a level, 1 to 1000000000 (300000)\n"
    "  --beam N           pull by a beam search of N positions a layer, 0 to 100000;\n"
    "                     0 is the breadth-first search (0)\n"
    "  --no-trim          keep the floor the solution never uses\n"
    "exit status: 0 done, 1 a file or level failed, 2 the command line was not understood\n";

// The long options, and which command takes each.
enum Option {
    // Starts at 1 because the end entry of long_options has value 0. The values must also stay
    // clear of the character codes of ':', '?' and 'h', which getopt_long returns in the same int.
    Pick = 1,
    States,
    Seconds,
    MovesSeconds,
    MaxMoves,
    Seed,
    Count,
    Crates,
    Size,
    Tries,
    PullStates,
    Beam,
    NoTrim,
    Help
};

// With a null flag getopt_long returns the last field, the enum value. The all-zero entry marks
// the end and must stay last.
const ::option long_options[] = {
    {"pick", required_argument, nullptr, Pick},
    {"states", required_argument, nullptr, States},
    {"seconds", required_argument, nullptr, Seconds},
    {"moves-seconds", required_argument, nullptr, MovesSeconds},
    {"max-moves", required_argument, nullptr, MaxMoves},
    {"seed", required_argument, nullptr, Seed},
    {"count", required_argument, nullptr, Count},
    {"crates", required_argument, nullptr, Crates},
    {"size", required_argument, nullptr, Size},
    {"tries", required_argument, nullptr, Tries},
    {"pull-states", required_argument, nullptr, PullStates},
    {"beam", required_argument, nullptr, Beam},
    {"no-trim", no_argument, nullptr, NoTrim},
    {"help", no_argument, nullptr, Help},
    {nullptr, 0, nullptr, 0},
};

struct Command {
    const char* name;
    // Options this command accepts; any other known option is a usage error.
    std::vector<int> options;
    std::size_t min_files, max_files;  // plain arguments, the level number included
};

// A command added here also needs its branch in run_level_tool, where a name without one runs
// generate.
const Command commands[] = {
    {"build", {Pick}, 2, 2},
    {"show", {}, 1, 2},
    {"solve", {States, Seconds, MovesSeconds}, 1, 2},
    {"check", {MaxMoves, States, Seconds, MovesSeconds}, 0, 1},
    {"generate", {Seed, Count, Crates, Size, Tries, PullStates, Beam, NoTrim}, 1, 1},
};

// Without --moves-seconds, a level's moves search ends 8 s after the level's
// start at the latest: a level whose pushes took long then stays near the
// time of its push search, instead of adding the whole 4 s to it.
constexpr double default_moves_end_seconds = 8.0;

struct Args {
    // Points into the static table, so it stays valid; null until a command is recognised, and
    // still null when help is the first word.
    const Command* command = nullptr;
    std::vector<std::string> plain;
    // The list as typed, empty when --pick was not given. It is checked on parsing but interpreted
    // again by select_for_file.
    std::string pick;
    // Only the end of the moves search is set here; the other limits start with SolveLimits' own
    // defaults.
    SolveLimits limits{.moves_end_seconds = default_moves_end_seconds};
    // 0 means no limit; the option itself accepts 1 and up.
    int max_moves = 0;
    GeneratorOptions gen;
    int count = 1;
    bool help = false;
};

// Output to one stream; a failed write is remembered, never lost.
class Tool {
public:
    // Progress is shown only when the error stream is a terminal, so redirected errors hold no
    // control sequences. The bounds are kept by reference and must outlive the tool.
    Tool(std::FILE* out, std::FILE* err, const ToolBounds& bounds)
        : out_(out), err_(err), bounds_(bounds), progress_(::isatty(::fileno(err)) == 1) {}

    // The format is argument 2 because the hidden object pointer counts as 1; with this the
    // compiler checks the values against the format.
    __attribute__((format(printf, 2, 3))) void print(const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        std::vfprintf(out_, format, args);
        va_end(args);
    }
    // One line of results, out at once so a long run shows as it goes.
    bool flush() {
        // Both streams may share one terminal, so the progress line has to go before a result
        // appears on it.
        clear_progress();
        // A stream's error flag stays set, so a print that failed earlier is noticed here even
        // when this fflush has nothing left to do.
        return std::fflush(out_) == 0 && !std::ferror(out_);
    }
    void error(const std::string& text) {
        clear_progress();
        std::fprintf(err_, "trulen-level: %s\n", text.c_str());
    }
    // The usage error: what was wrong, then the summary.
    int usage(const std::string& text) {
        std::fprintf(err_, "trulen-level: %s\n%s", text.c_str(), summary);
        return 2;
    }
    void progress(const std::string& text) {
        if (!progress_) return;
        // Returns to the start of the line and erases what follows the new text, so a shorter
        // message leaves no tail of the longer one before it.
        std::fprintf(err_, "\r%s\x1b[K", text.c_str());
        std::fflush(err_);
        shown_ = true;
    }
    // The status, made a failure when the results could not all be written.
    int finish(int status) {
        if (flush()) return status;
        // Copied at once, since the fprintf below may change errno.
        const int failure = errno;
        std::fprintf(err_, "trulen-level: cannot write the results: %s\n", std::strerror(failure));
        // A status that is already a failure is kept; only 0 becomes 1.
        return status == 0 ? 1 : status;
    }
    std::string path(const std::string& name) const {
        // With folder "x", "trulen.dat" becomes "x/trulen.dat". The folder is put before every
        // name, even an absolute one.
        return bounds_.folder.empty() ? name : bounds_.folder + "/" + name;
    }
    const ToolBounds& bounds() const { return bounds_; }

private:
    void clear_progress() {
        if (!shown_) return;
        std::fprintf(err_, "\r\x1b[K");
        std::fflush(err_);
        shown_ = false;
    }

    std::FILE* out_;
    std::FILE* err_;
    // A reference to the caller's object, not a copy.
    const ToolBounds& bounds_;
    bool progress_;
    // True while a progress line stands on the terminal, so that it is erased only when there is
    // one.
    bool shown_ = false;
};

// Accepts the text only if the number uses all of it: "12a" stops early and fails, as do empty
// text, overflow, a leading space or a plus sign. Both limits are inclusive, and `value` keeps its
// old content on failure.
template <class Number>
bool read_number(std::string_view text, Number low, Number high, Number& value) {
    Number n{};
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || failure != std::errc{} || end != text.data() + text.size()) return false;
    if constexpr (std::is_floating_point_v<Number>) {
        // from_chars also reads "nan" and "inf". A NaN is neither below `low` nor above `high`, so
        // the range test alone would let it through.
        if (!std::isfinite(n)) return false;
    }
    if (n < low || n > high) return false;
    value = n;
    return true;
}

// Reads one option's value into `a`; answers an error text, empty when good.
std::string take_value(int option, const std::string& name, std::string_view v, Args& a) {
    // Names the option, the offending value in printable form and what was expected.
    auto bad = [&](const char* expected) { return name + " '" + printable(v) + "': " + expected; };
    switch (option) {
    case Pick:
        // The ranges parsed here are thrown away; the parse only finds a malformed list before any
        // file is opened.
        if (std::vector<PickRange> ranges; v.empty() || !parse_pick(std::string(v), ranges))
            return bad("needs level numbers from 1 up, e.g. 1-40,45");
        a.pick = v;
        return {};
    case States:
        return read_number<std::uint64_t>(v, 1, 1'000'000'000, a.limits.max_states)
                   ? ""
                   : bad("not a whole number from 1 to 1000000000");
    case Seconds:
        // The lower limit of read_number is inclusive, so 0 has to be excluded separately.
        if (double t = 0; read_number(v, 0.0, 1e6, t) && t > 0) {
            a.limits.max_seconds = t;
            return {};
        }
        return bad("not a number of seconds above 0 and at most 1000000");
    case MovesSeconds:
        // Drops the 8 s end that applies without this option; otherwise a W of 20 would still be
        // cut at 8 s.
        a.limits.moves_end_seconds = SolveLimits{}.moves_end_seconds;  // W as asked for, within T
        return read_number(v, 0.0, 1e6, a.limits.max_moves_seconds) ? ""
                                                                    : bad("not a number of seconds from 0 to 1000000");
    case MaxMoves: return read_number(v, 1, 1'000'000, a.max_moves) ? "" : bad("not a whole number from 1 to 1000000");
    case Seed:
        return read_number<std::uint64_t>(v, 0, std::numeric_limits<std::uint64_t>::max(), a.gen.seed)
                   ? ""
                   : bad("not a whole number from 0 to 18446744073709551615");
    case Count: return read_number(v, 1, 100'000, a.count) ? "" : bad("not a whole number from 1 to 100000");
    case Crates: return read_number(v, 1, 12, a.gen.crates) ? "" : bad("not a whole number from 1 to 12");
    case Tries: return read_number(v, 1, 100'000, a.gen.tries) ? "" : bad("not a whole number from 1 to 100000");
    case PullStates:
        return read_number<std::uint64_t>(v, 1, 1'000'000'000, a.gen.max_pull_states)
                   ? ""
                   : bad("not a whole number from 1 to 1000000000");
    case Beam: return read_number(v, 0, max_beam, a.gen.beam) ? "" : bad("not a whole number from 0 to 100000");
    case Size: {
        // "3x2" splits into "3" and "2". In "3x2x1" the second part is "2x1", which is not read
        // whole and is refused.
        const std::size_t x = v.find('x');
        if (x != std::string_view::npos && read_number(v.substr(0, x), 1, max_room_width, a.gen.width) &&
            read_number(v.substr(x + 1), 1, max_room_height, a.gen.height))
            return {};
        return bad("not a room size from 1x1 to 5x4 (templates of 3 x 3 squares across and down)");
    }
    default: return name + ": not an option of the tool";
    }
}

// The whole command line, or the usage error's text.
std::string parse_args(int argc, char** argv, Args& a) {
    // Needs argc of at least 2, which run_level_tool checks before calling.
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        a.help = true;
        return {};
    }
    for (const Command& c : commands)
        if (command == c.name) a.command = &c;
    if (a.command == nullptr) return "no command " + printable(command);
    // getopt_long sees the command as the program's name; optind 0 starts it afresh on every call.
    optind = 0;
    // Keeps getopt_long from printing its own messages; the faults go out through Tool::usage
    // instead.
    opterr = 0;
    char** args = argv + 1;
    const int count = argc - 1;
    for (;;) {
        // The leading colon makes a missing value come back as ':' and not as '?', so the two
        // faults get different messages.
        const int option = ::getopt_long(count, args, ":h", long_options, nullptr);
        if (option == -1) break;
        // The argument getopt_long just read, for the messages.
        const std::string seen = option == '?' && optopt != 0
                                     ? "-" + printable(std::string(1, static_cast<char>(optopt)))
                                     : printable(args[std::clamp(optind - 1, 1, count - 1)]);
        // Help ends the parsing at once: faults further right are not looked at, and the number of
        // files does not matter.
        if (option == 'h' || option == Help) {
            a.help = true;
            return {};
        }
        if (option == ':') return "option " + seen + " needs a value";
        if (option == '?') return "unknown option " + seen;
        const auto& allowed = a.command->options;
        // getopt_long accepts unambiguous abbreviations, so the full name is looked up from the
        // value: "--sec" is reported as "--seconds".
        std::string name = "--";
        for (const ::option& o : long_options)
            if (o.val == option) name += o.name;
        if (std::find(allowed.begin(), allowed.end(), option) == allowed.end()) return command + " takes no " + name;
        // Must come before take_value: this option has no argument, so optarg is null and cannot
        // become a string_view.
        if (option == NoTrim) {
            a.gen.trim = false;
            continue;
        }
        if (std::string fault = take_value(option, name, optarg, a); !fault.empty()) return fault;
    }
    // By default getopt_long moves plain arguments behind the options, so files may stand before,
    // between or after them and all begin at optind.
    for (int i = optind; i < count; ++i) a.plain.emplace_back(args[i]);
    if (a.plain.size() < a.command->min_files || a.plain.size() > a.command->max_files)
        return command + (a.plain.size() < a.command->min_files ? ": too few" : ": too many") + " file names";
    return {};
}

// The levels of a file by their numbers, kept and refused.
struct Loaded {
    std::vector<TextLevel> levels;
    // The levels with faults, each with its number and message; they are missing from `levels`, so
    // an index there need not match a level's number.
    std::vector<LevelError> refused;
    std::size_t count() const { return levels.size() + refused.size(); }
};

// False only when the file as a whole could not be loaded. Refused levels still give true, and the
// caller decides what they mean for the exit status.
bool load(Tool& tool, const std::string& path, Loaded& loaded, bool report_refused = true) {
    std::string failure;
    loaded.levels = load_levels(path, loaded.refused, failure);
    if (!failure.empty()) {
        tool.error(failure);
        return false;
    }
    if (report_refused)
        for (const LevelError& e : loaded.refused) tool.error(printable(path) + ": " + e.text());
    return true;
}

// "N" of the arguments: a level number within the file, 0 for all.
bool level_choice(Tool& tool, const Args& a, std::size_t index, std::size_t count, std::size_t& chosen) {
    chosen = 0;
    if (a.plain.size() <= index) return true;
    // With an empty file the range is 1 to 0, so every number is refused.
    if (!read_number<std::size_t>(a.plain[index], 1, count, chosen)) {
        tool.error("no level " + printable(a.plain[index]) + " (the file has " +
                   counted(static_cast<long long>(count), "level", "levels") + ")");
        return false;
    }
    return true;
}

// Takes the smaller of each pair, so the caller's bounds can tighten the user's limits but never
// widen them.
SolveLimits bounded(const Tool& tool, SolveLimits limits) {
    limits.max_states = std::min(limits.max_states, tool.bounds().max_states);
    limits.max_seconds = std::min(limits.max_seconds, tool.bounds().max_seconds);
    return limits;
}

int cmd_build(Tool& tool, const Args& a) {
    const std::string input = tool.path(a.plain[0]), output = tool.path(a.plain[1]);
    Loaded all;
    // Only the chosen levels must be sound; select_for_file tells their faults.
    if (!load(tool, input, all, false)) {
        tool.error("nothing written");
        return 1;
    }
    std::vector<TextLevel> chosen;
    std::vector<std::string> messages;
    const bool ok = select_for_file(all.levels, all.refused, a.pick, chosen, messages);
    // On success the messages are remarks and stand alone; on failure they are faults and name the
    // input file.
    for (const std::string& m : messages) tool.error(ok ? m : printable(input) + ": " + m);
    std::string error;
    // Asked only after a good selection. The answer is the text in `error`, which the next test
    // reads: empty means the output may be written.
    if (ok && !may_replace_with_records(output, input, error)) tool.error(error);
    if (!ok || !error.empty()) {
        tool.error("nothing written");
        return 1;
    }
    if (!write_whole_file(output, records_of(chosen), error)) {
        tool.error(error);
        return 1;
    }
    // Comes after the write, so the line never announces a file that failed.
    tool.print("wrote %s to %s\n", counted(static_cast<long long>(chosen.size()), "level", "levels").c_str(),
               printable(output).c_str());
    return tool.finish(0);
}

int cmd_show(Tool& tool, const Args& a) {
    const std::string path = tool.path(a.plain[0]);
    std::string contents, error;
    if (!read_whole_file(path, contents, error)) {
        tool.error(error);
        return 1;
    }
    // The contents are read here just to tell a text collection from a level file; load then reads
    // the path itself.
    if (kind_of_contents(contents) == FileKind::Text) {
        tool.error(printable(path) + " is a text of levels, not a level file");
        return 1;
    }
    Loaded file;
    if (!load(tool, path, file)) return 1;
    std::size_t n = 0;
    if (!level_choice(tool, a, 1, file.count(), n)) return 1;
    if (n > 0) file.levels = {file.levels[n - 1]};
    const std::string text = format_collection(file.levels);
    // Passed as an argument and not as the format, since a title may contain a percent sign.
    tool.print("%s", text.c_str());
    return tool.finish(0);
}

// Writes one line of figures, with counts only for a solved level, and then the solution on a line
// of its own. Title and reason pass through printable because they may come from the file.
void print_result(Tool& tool, const TextLevel& level, const SolveResult& r) {
    tool.print("level %d (%s): %s", level.number, printable(level.title).c_str(), status_name(r.status));
    if (r.status == SolveStatus::Solved)
        tool.print(", crates %d, pushes %d, moves %d%s", r.crates, r.pushes, r.moves,
                   r.moves_optimal ? "" : " (moves not proven fewest)");
    if (!r.reason.empty()) tool.print(" (%s)", printable(r.reason).c_str());
    tool.print(", %.3f s, %llu states\n", r.seconds, static_cast<unsigned long long>(r.states));
    if (r.status == SolveStatus::Solved) tool.print("%s\n", r.solution.c_str());
}

int cmd_solve(Tool& tool, const Args& a) {
    Loaded file;
    if (!load(tool, tool.path(a.plain[0]), file)) return 1;
    std::size_t n = 0;
    if (!level_choice(tool, a, 1, file.count(), n)) return 1;
    // When one level is asked for, only its own refusal counts as failure; when all are, any
    // refused level does.
    bool ok = n > 0 ? std::none_of(file.refused.begin(), file.refused.end(),
                                   [&](const LevelError& e) { return e.number == static_cast<int>(n); })
                    : file.refused.empty();
    for (const TextLevel& level : file.levels) {
        // Compares the level's number and not its position, which shifts when earlier levels were
        // refused.
        if (n > 0 && level.number != static_cast<int>(n)) continue;
        tool.progress("solving level " + std::to_string(level.number) + " of " + std::to_string(file.count()));
        const SolveResult r = solve(level, bounded(tool, a.limits));
        print_result(tool, level, r);
        // Once results cannot be written, further solving is pointless; finish then reports the
        // failure and returns 1.
        if (!tool.flush()) break;
        if (r.status != SolveStatus::Solved) ok = false;
    }
    return tool.finish(ok ? 0 : 1);
}

int cmd_check(Tool& tool, const Args& a) {
    const std::string path = tool.path(a.plain.empty() ? "trulen.dat" : a.plain[0]);
    Loaded file;
    if (!load(tool, path, file)) return 1;
    // Refused levels fail the check from the start, so their branch in the loop only prints.
    bool ok = file.refused.empty();
    tool.print("%3s %6s %6s %6s %10s %8s  %s\n", "no", "crates", "pushes", "moves", "states", "seconds", "title");
    // Below any real time, so the first solved or unsolved level becomes the slowest even at 0 s.
    double total = 0, slowest = -1;
    int slowest_level = 0;
    unsigned long long states = 0;
    // The two lists are merged back into file order, each being expected in ascending order. With
    // 1 and 3 kept and 2 refused, the loop takes levels[0], refused[0], levels[1].
    std::size_t next_level = 0, next_refused = 0;
    for (std::size_t number = 1; number <= file.count(); ++number) {
        if (next_refused < file.refused.size() && file.refused[next_refused].number == static_cast<int>(number)) {
            const LevelError& e = file.refused[next_refused++];
            tool.print("%3zu %6s %6s %6s %10s %8s  %s  refused: %s\n", number, "-", "-", "-", "-", "-",
                       printable(e.title).c_str(), printable(e.message).c_str());
            if (!tool.flush()) break;
            continue;
        }
        // Guards the access below when a number is not the next refused one and the kept levels
        // are used up.
        if (next_level >= file.levels.size()) break;
        const TextLevel& level = file.levels[next_level++];
        tool.progress("checking level " + std::to_string(number) + " of " + std::to_string(file.count()));
        const SolveResult r = solve(level, bounded(tool, a.limits));
        total += r.seconds;
        states += r.states;
        if (r.seconds > slowest) slowest = r.seconds, slowest_level = level.number;
        std::string note;
        // The first fault found is the one noted. Unlike solve, check also fails a level whose
        // moves are not proven fewest. The move limit is inclusive: with --max-moves 100, 100
        // moves pass and 101 do not.
        if (r.status != SolveStatus::Solved) {
            note = std::string("  ") + status_name(r.status) + (r.reason.empty() ? "" : ": " + printable(r.reason));
            ok = false;
        } else if (!r.moves_optimal) {
            note = "  moves not proven fewest";
            ok = false;
        } else if (a.max_moves > 0 && r.moves > a.max_moves) {
            note = "  more than " + counted(a.max_moves, "move", "moves");
            ok = false;
        }
        tool.print("%3d %6d %6d %6d %10llu %8.3f  %s%s\n", level.number, r.crates, r.pushes, r.moves,
                   static_cast<unsigned long long>(r.states), r.seconds, printable(level.title).c_str(), note.c_str());
        if (!tool.flush()) break;
    }
    // Also printed after an early break; the level count is then still that of the whole file,
    // while times and states cover the levels reached.
    tool.print("%s, %.3f s in all, slowest level %d (%.3f s), %llu states: %s\n",
               counted(static_cast<long long>(file.count()), "level", "levels").c_str(), total, slowest_level,
               std::max(slowest, 0.0), states, ok ? "all solved" : "NOT all solved");
    return tool.finish(ok ? 0 : 1);
}

// Tries one seed per level asked for: --seed 5 --count 3 uses 5, 6 and 7. A seed without a level
// is reported and not replaced, so the file may hold fewer levels than asked, and one is enough
// for status 0.
int cmd_generate(Tool& tool, const Args& a) {
    const std::string path = tool.path(a.plain[0]);
    std::vector<TextLevel> made;
    // A copy, because the arguments are const while the caps and the running seed change.
    GeneratorOptions options = a.gen;
    options.tries = std::min(options.tries, tool.bounds().max_tries);
    options.max_pull_states = std::min(options.max_pull_states, tool.bounds().max_pull_states);
    const int count = std::min(a.count, tool.bounds().max_count);
    for (int k = 0; k < count; ++k) {
        tool.progress("generating level " + std::to_string(k + 1) + " of " + std::to_string(count) + ", seed " +
                      std::to_string(options.seed));
        GeneratedLevel g;
        if (!generate_level(options, g)) {
            tool.error("no level found for seed " + std::to_string(options.seed));
        } else {
            tool.print("seed %llu: crates %d, pushes %d, moves %d, changes %d, solver states %llu\n",
                       static_cast<unsigned long long>(options.seed), g.crates, g.pushes, g.moves, g.changes,
                       static_cast<unsigned long long>(g.solver_states));
            // Ends before the output file is written, so a run whose results are lost leaves that
            // file alone.
            if (!tool.flush()) return tool.finish(1);
            made.push_back(g.level);
        }
        // Moves on after success and failure alike; being unsigned 64-bit, the seed goes from its
        // maximum to 0.
        ++options.seed;
    }
    if (made.empty()) {
        tool.error("no level made; nothing written");
        return tool.finish(1);
    }
    std::string error;
    // The collection is written in one go after the last seed, so nothing is saved while the run
    // is under way.
    if (!write_whole_file(path, format_collection(made), error)) {
        tool.error(error);
        return tool.finish(1);
    }
    return tool.finish(0);
}

}  // namespace

int run_level_tool(int argc, char** argv, std::FILE* out, std::FILE* err, const ToolBounds& bounds) {
    Tool tool(out, err, bounds);
    if (argc < 2) return tool.usage("no command");
    Args a;
    // Every usage fault ends here with status 2, before a command has opened a file.
    if (const std::string fault = parse_args(argc, argv, a); !fault.empty()) return tool.usage(fault);
    if (a.help) {
        tool.print("%s%s", summary, help_text);
        return tool.finish(0);
    }
    const std::string_view name = a.command->name;
    if (name == "build") return cmd_build(tool, a);
    if (name == "show") return cmd_show(tool, a);
    if (name == "solve") return cmd_solve(tool, a);
    if (name == "check") return cmd_check(tool, a);
    // The name came from the command table, so after the four tests above only generate is left.
    return cmd_generate(tool, a);
}

}  // namespace trulen::levels
