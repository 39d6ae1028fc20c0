// Runs a fuzz target over the inputs named on the command line: files, and
// folders read recursively in name order. Built in place of libFuzzer where
// there is none (g++), so the same target code runs over its seed corpus and
// over any finding handed to it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool run_file(const std::filesystem::path& path) {
    std::error_code failure;
    auto size = std::filesystem::file_size(path, failure);
    std::ifstream in(path, std::ios::binary);
    // Exactly the input's size, so that reading past it is caught.
    std::vector<std::uint8_t> input(failure ? 0 : size);
    if (failure || !in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(input.size()))) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path argument = argv[i];
        std::error_code failure;
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(argument, failure)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(argument, failure))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(argument);
        }
        if (failure) {
            std::fprintf(stderr, "cannot list %s: %s\n", argument.c_str(), failure.message().c_str());
            return 1;
        }
        for (const auto& file : files) {
            if (!run_file(file)) return 1;
            ++inputs;
        }
    }
    std::printf("%d inputs run\n", inputs);
    // No input at all is a misnamed corpus, never a pass.
    return inputs > 0 ? 0 : 1;
}
