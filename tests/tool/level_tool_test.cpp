// The level tool from outside: the built program run in a fresh folder with
// command lines and files it does not expect, a file-size limit, an output
// that cannot be written and a terminal for its messages. Each run must end
// in a clear status, leave every file it does not replace as it was, and
// never send a byte of a file raw to the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures.h"
#include "run_program.h"
#include "solver/solver.h"

namespace {

using ToolRun = trulen::testing::Outcome;

// What a test changes about a run; a test names just the field it needs, as in {.out_full = true},
// and the others keep these defaults, which give the tool an ordinary run.
struct How {
    // -1 stands for no limit: the builds that must succeed run with it and write 5700 bytes.
    long file_limit = -1;   // bytes, RLIMIT_FSIZE
    bool out_full = false;  // standard output on /dev/full
    bool err_terminal = false;
};

// Binary mode keeps the bytes as they are, so two results can be compared exactly. A file that
// cannot be opened reads as an empty string, so a comparison with text that is not empty also
// catches a file that has vanished.
std::string read_text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ASSERT_TRUE returns from the function it stands in and so needs a void one. When it fails here
// it ends this helper alone: the failure is recorded and the calling test goes on.
void write_text(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << name;
}

// Runs the tool in the current folder.
ToolRun run_tool(std::vector<std::string> args, How how = {}) {
    // The program's path goes first, as argv[0]. The list was taken by value, so the caller's
    // arguments stay as they were and can still be printed by shown().
    args.insert(args.begin(), TRULEN_LEVEL_BINARY);
    trulen::testing::RunOptions options;
    options.out_to_full_device = how.out_full;
    options.err_to_terminal = how.err_terminal;
    options.file_size_limit = how.file_limit;
    return trulen::testing::run_program(std::move(args), options);
}

// The quotes make an empty argument or a stray space visible in a failure message: {"solve", " 5"}
// gives 'solve' ' 5'. With no arguments the result is empty.
std::string shown(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += " '" + a + "'";
    return s;
}

// Every byte a terminal would show as it is: printable ASCII and line ends.
bool all_printable(const std::string& text) {
    // Bytes from 0x80 up fail whether char is signed or not: as negative values they are below
    // 0x20, as positive ones above 0x7e. Escape, bell and carriage return fail too, so this does
    // not suit the progress line of a terminal run.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7f); });
}

// Lists hidden names as well, so a temporary file left behind by the tool shows up when a test
// compares the whole folder.
std::vector<std::string> files_here() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    // A directory is read in no particular order; sorted names can be compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Our small levels, each solved by one push to the right.
std::string small_level(const std::string& title, const std::string& middle = "#@$.#") {
    return title + "\n#####\n" + middle + "\n#####\n";
}

std::string collection(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + small_level("Room " + std::to_string(i));
    return text;
}

// GoogleTest makes a new object for each test, so each starts in an empty folder of its own, and
// names such as a.txt can be used again without meeting an older file.
class LevelTool : public ::testing::Test {
protected:
    trulen::testing::TempFolder folder{trulen::testing::TempFolder::entered};
};

TEST_F(LevelTool, BadCommandLinesGiveTheUsageErrorNamingTheFault) {
    // Fifty levels, so that lists like ",1-50" and "1-50 " name levels that exist and can be
    // refused for their form alone.
    write_text("a.txt", collection(50));
    // Each row holds the arguments and the word the error must name. Some numbers are chosen to
    // catch a narrow integer: 3000000000 is above the largest 32-bit signed value, and 4294967297
    // is 2^32 + 1, which would wrap round to a harmless 1. The last row runs the tool with no
    // arguments at all.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"generate", "g.txt", "--size", "5x5", "--tries", "200"}, "--size"},
        {{"generate", "g.txt", "--size", "4x6"}, "--size"},
        {{"generate", "g.txt", "--size", "6x5"}, "--size"},
        {{"generate", "g.txt", "--size", "6x6"}, "--size"},
        {{"generate", "g.txt", "--size", "-3x3"}, "--size"},
        {{"generate", "g.txt", "--size", "3x3junk"}, "--size"},
        {{"generate", "g.txt", "--size", "x3"}, "--size"},
        {{"generate", "g.txt", "--count", "3000000000"}, "--count"},
        {{"generate", "g.txt", "--crates", "13"}, "--crates"},
        {{"generate", "g.txt", "--seed", "-1"}, "--seed"},
        {{"generate", "g.txt", "--tries"}, "--tries"},
        {{"generate", "g.txt", "--beam", "-1"}, "--beam"},
        {{"generate", "g.txt", "--beam", "100001"}, "--beam"},
        {{"generate", "g.txt", "--beam", "40x"}, "--beam"},
        {{"generate", "g.txt", "--beam", ""}, "--beam"},
        {{"solve", "a.txt", "--beam", "40"}, "--beam"},
        {{"solve", "a.txt", "--seconds", "abc"}, "--seconds"},
        {{"solve", "a.txt", "--seconds", "-1"}, "--seconds"},
        {{"solve", "a.txt", "--seconds", "0"}, "--seconds"},
        {{"solve", "a.txt", "--seconds", "nan"}, "--seconds"},
        {{"solve", "a.txt", "--seconds", "inf"}, "--seconds"},
        {{"solve", "a.txt", "--seconds", " 5"}, "--seconds"},
        {{"solve", "a.txt", "--states", "0"}, "--states"},
        {{"solve", "a.txt", "--moves-seconds", "-1"}, "--moves-seconds"},
        {{"solve", "a.txt", "--moves-seconds", "1000001"}, "--moves-seconds"},
        {{"check", "a.txt", "--moves-seconds", "inf"}, "--moves-seconds"},
        {{"check", "a.txt", "--moves-seconds", "2s"}, "--moves-seconds"},
        {{"generate", "g.txt", "--moves-seconds", "2"}, "--moves-seconds"},
        {{"check", "a.txt", "--max-moves", "4294967297"}, "--max-moves"},
        {{"build", "a.txt", "b.dat", "--pick", ""}, "--pick"},
        {{"build", "a.txt", "b.dat", "--pick="}, "--pick"},
        {{"check", "a.txt", "--pick", "1"}, "--pick"},
        // A list that names no levels in any file is the command line's fault.
        {{"build", "a.txt", "b.dat", "--pick", "abc"}, "--pick"},
        {{"build", "a.txt", "b.dat", "--pick", "0"}, "--pick"},
        {{"build", "a.txt", "b.dat", "--pick", "3-2"}, "--pick"},
        {{"build", "a.txt", "b.dat", "--pick", "1,,2"}, "--pick"},
        {{"build", "a.txt", "b.dat", "--pick", "1-"}, "--pick"},
        {{"build", "a.txt", "b.dat", "--pick", ",1-50"}, "--pick"},
        {{"build", "a.txt", "b.dat", "--pick", "1-50 "}, "--pick"},
        {{"check", "a.txt", "--frob"}, "--frob"},
        {{"solve", "a.txt", "-1"}, "-1"},
        {{"solve"}, "solve"},
        {{"build", "a.txt"}, "build"},
        {{"frob"}, "frob"},
        {{}, "command"},
    };
    for (const auto& [args, named] : cases) {
        const ToolRun r = run_tool(args);
        // A faulty command line ends in status 2; the tests below expect 1 when the command line
        // is fine and the work itself fails.
        EXPECT_EQ(r.status, 2) << shown(args);
        EXPECT_EQ(r.out, "") << shown(args);
        // Searching backwards from position 0 can match at the start alone, so this asks for a
        // prefix.
        EXPECT_EQ(r.err.rfind("trulen-level: ", 0), 0u) << shown(args) << "\n" << r.err;
        // The usage text after the message can name options too. Looking in the first line alone
        // keeps it from hiding a message that blames the wrong option.
        const std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_NE(first.find(named), std::string::npos) << shown(args) << "\n" << first;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << shown(args);
    }
    // The rows with generate and build name g.txt and b.dat as outputs; neither may have been
    // created, not even empty.
    EXPECT_EQ(files_here(), std::vector<std::string>{"a.txt"});
}

TEST_F(LevelTool, HelpGoesToStandardOutput) {
    // The first element spells out its type so that the bare braces after it become vectors as
    // well; bare braces alone would give the loop no type to deduce.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, {"check", "--help"}}) {
        const ToolRun r = run_tool(args);
        EXPECT_EQ(r.status, 0) << shown(args);
        EXPECT_EQ(r.err, "") << shown(args);
        EXPECT_EQ(r.out.rfind("usage:", 0), 0u) << shown(args);
        EXPECT_NE(r.out.find("--size WxH"), std::string::npos);
        EXPECT_NE(r.out.find("--beam N"), std::string::npos);
    }
    // The default it tells for the solver's states is the one the solver has.
    const std::string states =
        "states per solver search, 1 to 1000000000 (" + std::to_string(trulen::levels::SolveLimits{}.max_states) + ")";
    EXPECT_NE(run_tool({"--help"}).out.find(states), std::string::npos);
    EXPECT_NE(run_tool({"--help"}, {.out_full = true}).status, 0);
}

TEST_F(LevelTool, FilesWithoutLevelsAreAnErrorNamingTheFile) {
    std::string noise;
    // 37 is odd, so the steps reach all 256 byte values before repeating, and 1000 steps go round
    // more than three times. The noise therefore holds line ends, escapes and bytes above ASCII.
    for (int i = 0; i < 1000; ++i) noise += static_cast<char>((i * 37 + 11) % 256);
    noise += "\x1b[2J\x07";
    // Added as a single char, because appending a string literal would stop at the zero byte.
    noise += '\0';
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.txt", ""},
        {"prose.txt", "A few words about levels.\nNot one of them here.\n"},
        {"noise.bin", noise},
    };
    for (const auto& [name, contents] : files) {
        write_text(name, contents);
        for (const char* command : {"solve", "check", "show"}) {
            const ToolRun r = run_tool({command, name});
            EXPECT_EQ(r.status, 1) << command << " " << name;
            EXPECT_EQ(r.out, "") << command << " " << name;
            // One line even for the noise: a line end copied from the file into the message would
            // raise the count.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << command << " " << name << "\n" << r.err;
            EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
            EXPECT_TRUE(all_printable(r.err)) << r.err;
        }
    }
    // Input without an end, or more than any collection: one line, no crash.
    {
        const int fd = ::open("huge.txt", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 32), 0);  // sparse: no disk taken
        ::close(fd);
    }
    // The two differ in what can be known beforehand: huge.txt has a size of 4 GiB to look up,
    // while /dev/zero reports none and just never stops giving bytes.
    for (const char* name : {"/dev/zero", "huge.txt"}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"solve", name}, {"check", name}, {"show", name}, {"build", name, "b.dat"}}) {
            const ToolRun r = run_tool(args);
            EXPECT_EQ(r.status, 1) << shown(args);
            EXPECT_EQ(r.out, "") << shown(args);
            EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("too large"), std::string::npos) << r.err;
        }
    }
    EXPECT_FALSE(trulen::testing::file_exists("b.dat"));
    ::unlink("huge.txt");

    // check without a file looks for trulen.dat here: one line, no table.
    const ToolRun r = run_tool({"check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "trulen-level: cannot open trulen.dat: No such file or directory\n");
}

TEST_F(LevelTool, ResultsThatCannotBeWrittenFail) {
    write_text("a.txt", collection(2));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"solve", "a.txt"}, {"check", "a.txt"}, {"solve", "a.txt", "2"}}) {
        // Writes to /dev/full fail for lack of space. Short output can sit in a buffer until the
        // program ends, so the error may appear no earlier than the last flush.
        const ToolRun r = run_tool(args, {.out_full = true});
        EXPECT_EQ(r.status, 1) << shown(args);
        EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    }
    // The same file passes with a working output, so the failures above came from the writing and
    // not from the levels.
    EXPECT_EQ(run_tool({"check", "a.txt"}).status, 0);
}

TEST_F(LevelTool, BuildReplacesTheLevelFileWholeOrNotAtAll) {
    write_text("levels.txt", collection(50));
    // As long as the file that will replace it, 50 records of 114 bytes, but with other contents,
    // so comparing the bytes tells old from new where the size could not.
    const std::string old_file(50 * 114, 'x');
    write_text("trulen.dat", old_file);
    // A file-size limit below the 5700 bytes: the write fails, the old file stays.
    ToolRun r = run_tool({"build", "levels.txt", "trulen.dat"}, {.file_limit = 4096});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("trulen.dat"), std::string::npos) << r.err;
    EXPECT_EQ(read_text("trulen.dat"), old_file);
    // No half-written file may stay beside the old one. The extra parentheses keep the macro from
    // taking the comma inside the braces as one between its arguments.
    EXPECT_EQ(files_here(), (std::vector<std::string>{"levels.txt", "trulen.dat"}));

    r = run_tool({"build", "levels.txt", "trulen.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote 50 levels to trulen.dat\n");
    const std::string built = read_text("trulen.dat");
    EXPECT_EQ(built.size(), 50u * 114);
    EXPECT_EQ(run_tool({"check", "trulen.dat"}).status, 0);

    // Names the wrong way round, or the input as the output: nothing is touched.
    const std::string text = read_text("levels.txt");
    // The third spelling names the same file as the input, yet comparing the two names as text
    // would not show it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"build", "trulen.dat", "levels.txt"},
                                                 {"build", "levels.txt", "levels.txt"},
                                                 {"build", "levels.txt", "./levels.txt"}}) {
        r = run_tool(args);
        EXPECT_EQ(r.status, 1) << shown(args);
        EXPECT_NE(r.err.find("not overwritten"), std::string::npos) << r.err;
        EXPECT_EQ(read_text("levels.txt"), text);
    }
    EXPECT_EQ(read_text("trulen.dat"), built);
    EXPECT_EQ(files_here(), (std::vector<std::string>{"levels.txt", "trulen.dat"}));
}

TEST_F(LevelTool, BuildNeedsOnlyThePickedLevelsSound) {
    std::string text = collection(50);
    text += "\n" + small_level("Broken", "#@$x#");
    write_text("levels.txt", text);
    ToolRun r = run_tool({"build", "levels.txt", "trulen.dat"});
    // Without --pick the broken level 51 does not stand in the way; the list 2-51 takes it in and
    // must fail.
    EXPECT_EQ(r.status, 0) << r.err;
    r = run_tool({"build", "levels.txt", "other.dat", "--pick", "2-51"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("level 'Broken', line 253: unknown character 'x' in column 4"), std::string::npos) << r.err;
    EXPECT_FALSE(trulen::testing::file_exists("other.dat"));
}

TEST_F(LevelTool, GenerateThatMakesNothingWritesNothing) {
    write_text("keep.txt", collection(3));
    const std::string before = read_text("keep.txt");
    // Twelve crates never fit a room of one template.
    ToolRun r = run_tool({"generate", "keep.txt", "--size", "1x1", "--crates", "12", "--tries", "3"});
    // Status 1 and not 2: 12 crates pass the command line's own limit, where 13 are refused, so
    // the failure comes from the generating.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(read_text("keep.txt"), before);

    r = run_tool({"generate", "new.txt", "--size", "3x2", "--tries", "4", "--seed", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("seed 3: ", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    // What was generated is read back from the file and solved, which checks the written text as
    // well as the level.
    EXPECT_EQ(run_tool({"solve", "new.txt"}).status, 0);

    r = run_tool({"generate", "deep.txt", "--size", "3x2", "--tries", "4", "--seed", "3", "--beam", "30"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("seed 3: ", 0), 0u) << r.out;
    EXPECT_EQ(run_tool({"solve", "deep.txt"}).status, 0);
}

TEST_F(LevelTool, KindOfFileByContentNumbersAndEscapedBytes) {
    // A text named .dat whose size is a whole number of records is still a text.
    std::string text = small_level("Padded");
    // The level is 25 bytes long, so 88 spaces and a line end bring it to 114, the size of one
    // record in a built file.
    text += std::string(114 - text.size() - 1, ' ') + "\n";
    ASSERT_EQ(text.size(), 114u);
    write_text("text.dat", text);
    ToolRun r = run_tool({"solve", "text.dat"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("level 1 (Padded): solved", 0), 0u) << r.out;

    write_text("mixed.txt",
               small_level("One") + "\n" + small_level("Two \x1b]0;x\x07", "#@$\x1b#") + "\n" + small_level("Three"));
    r = run_tool({"check", "mixed.txt"});
    // One bad level fails the whole check, but the levels after it are still looked at: the table
    // must have its row for level 3 and count three levels.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(all_printable(r.out)) << r.out;
    EXPECT_TRUE(all_printable(r.err)) << r.err;
    EXPECT_NE(r.err.find("mixed.txt: level 'Two \\x1b]0;x\\x07', line 8: unknown character '\\x1b' in column 4"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("\n  3 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Three"), std::string::npos);
    EXPECT_NE(r.out.find("3 levels,"), std::string::npos) << r.out;
    // The broken level keeps its place in the numbering, so Three is still number 3.
    r = run_tool({"solve", "mixed.txt", "3"});
    EXPECT_EQ(r.out.rfind("level 3 (Three): solved", 0), 0u) << r.out;
}

// The short way is left, down (push), left, down, right (push): 5 moves. Pushing right first and
// then down also takes 2 pushes but 7 moves, so the push count alone does not settle the moves.
TEST_F(LevelTool, MovesSecondsCutsOnlyTheMovesSearch) {
    // Two pushes with a walk round the crate between them: no time for the
    // moves search leaves the fewest pushes, their moves not proven.
    write_text("a.txt", "Round\n######\n#  @ #\n# $  #\n#  . #\n######\n");
    ToolRun r = run_tool({"solve", "a.txt", "--moves-seconds", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("pushes 2, moves 5 (moves not proven fewest)"), std::string::npos) << r.out;
    r = run_tool({"solve", "a.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The comma right behind the 5 shows that the note about unproven moves is gone: with its
    // usual time the search confirms the same 5.
    EXPECT_NE(r.out.find("pushes 2, moves 5,"), std::string::npos) << r.out;
    r = run_tool({"check", "a.txt", "--moves-seconds", "0.5"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(LevelTool, ProgressOnlyWhenStandardErrorIsATerminal) {
    write_text("a.txt", collection(3));
    ToolRun r = run_tool({"check", "a.txt"}, {.err_terminal = true});
    EXPECT_EQ(r.status, 0);
    // The carriage return takes the cursor back to the start of the line, so each progress message
    // overwrites the one before it.
    EXPECT_NE(r.err.find("\rchecking level 3 of 3"), std::string::npos) << r.err;
    // The line is cleared again before each line of results.
    EXPECT_NE(r.err.find("\r\x1b[K"), std::string::npos);
    // Progress belongs to standard error; results sent to a file or a pipe must not pick up any of
    // it, even while a terminal shows the messages.
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    r = run_tool({"check", "a.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
