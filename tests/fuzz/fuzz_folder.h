// A temporary folder for the fuzz targets that need real files: made once per
// process, removed at its end. Names inside it are absolute, so the current
// folder is never changed under the fuzzer.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace trulen::fuzzing {

inline const std::string& fuzz_folder() {
    // Never destroyed: the removal at exit still needs it.
    static const std::string* path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "trulen-fuzz-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(fuzz_folder(), ignored);
        });
        return new std::string(buffer.data());
    }();
    return *path;
}

inline std::string fuzz_file(const char* name) { return fuzz_folder() + "/" + name; }

}  // namespace trulen::fuzzing
