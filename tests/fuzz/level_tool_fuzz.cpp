// Any command line for the level tool, run in-process with small limits in a
// folder that holds a text of levels, a level file and a faulty text, laid
// out afresh for every input.
//
// Input: the arguments after the program's name, one a line, each ending at
// a zero byte as in any argv. A '/' becomes '_' and a name of dots alone
// gets a letter in front, so every file the tool
// names lies in the fuzz folder. The status is 0, 1 or 2; a run that fails
// (1 or 2) changes no file, solve, check and show change none at all, and
// the only new files are ones the command line names.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "command/level_tool.h"
#include "fuzz_check.h"
#include "fuzz_folder.h"
#include "levels/level_io.h"
#include "levels/level_text.h"

namespace {

using namespace trulen::levels;
namespace fs = std::filesystem;

const std::string& folder() {
    static const std::string path = trulen::fuzzing::fuzz_file("tool");
    return path;
}

// Our fixtures: fifty small rooms and one of two crates.
const std::string& collection() {
    static const std::string text = [] {
        std::string t = "Two crates\n#######\n#@ $ .#\n# $ . #\n#######\n";
        for (int i = 1; i < 50; ++i) {
            const std::string middle = "#@" + std::string(static_cast<std::size_t>(i % 7), ' ') + "$.#";
            t += "\nRoom " + std::to_string(i) + "\n" + std::string(middle.size(), '#') + "\n" + middle + "\n" +
                 std::string(middle.size(), '#') + "\n";
        }
        return t;
    }();
    return text;
}

const std::string& records() {
    static const std::string bytes = [] {
        std::vector<LevelError> errors;
        return records_of(parse_collection(collection(), errors));
    }();
    return bytes;
}

void put(const std::string& name, const std::string& contents) {
    std::ofstream out(folder() + "/" + name, std::ios::binary | std::ios::trunc);
    out << contents;
    FUZZ_CHECK(out.good(), "cannot write %s", name.c_str());
}

std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder())) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in),
                                                   std::istreambuf_iterator<char>()};
    }
    return files;
}

std::FILE* sink() {
    static std::FILE* file = std::fopen("/dev/null", "w");
    FUZZ_CHECK(file != nullptr, "cannot open /dev/null");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ignored;
    fs::remove_all(folder(), ignored);
    fs::create_directories(folder(), ignored);
    put("levels.txt", collection());
    put("trulen.dat", records());
    put("faulty.txt", "Stray\n#####\n#@$x#\n#####\n\n" + collection());

    std::vector<std::string> args{"trulen-level"};
    std::string arg;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\n') {
            arg += static_cast<char>(data[i] == '/' ? '_' : data[i]);
            continue;
        }
        arg = arg.c_str();  // an argument ends at a zero byte, as it does in any argv
        if (!arg.empty() && arg.find_first_not_of('.') == std::string::npos) arg = "d" + arg;
        args.push_back(arg);
        arg.clear();
    }
    if (size == 0) args.pop_back();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    ToolBounds bounds;
    bounds.max_states = 2'000;
    bounds.max_seconds = 0.5;
    bounds.max_count = 2;
    bounds.max_tries = 2;
    bounds.max_pull_states = 2'000;
    bounds.folder = folder();
    const auto before = snapshot();
    const int status = run_level_tool(static_cast<int>(args.size()), argv.data(), sink(), sink(), bounds);
    const auto after = snapshot();

    FUZZ_CHECK(status >= 0 && status <= 2, "status %d", status);
    const std::string command = args.size() > 1 ? args[1] : "";
    if (status != 0 || command == "solve" || command == "check" || command == "show")
        FUZZ_CHECK(after == before, "%s ended with %d and changed the files", command.c_str(), status);
    for (const auto& [name, contents] : after) {
        if (before.count(name)) continue;
        bool named = false;
        for (const std::string& a : args) named = named || a == name || a.find("=" + name) != std::string::npos;
        FUZZ_CHECK(named, "a file %s that the command line does not name", name.c_str());
    }
    return 0;
}
