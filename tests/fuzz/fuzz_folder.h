// A temporary folder for the fuzz targets that need real files: made once per
// process, removed at its end. Names inside it are absolute, so the current
// folder is never changed under the fuzzer.
#pragma once

#include <string>

#include "fixtures.h"

namespace trulen::fuzzing {

inline const std::string& fuzz_folder() {
    // Made at the first use, removed at exit.
    static const testing::TempFolder folder;
    return folder.path();
}

inline std::string fuzz_file(const char* name) { return fuzz_folder() + "/" + name; }

}  // namespace trulen::fuzzing
