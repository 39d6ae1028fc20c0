// Any bytes as a file of levels: read as a text of levels and, when they are
// a whole number of records, as a level file. Every level read keeps to the
// notation, numbers run on through refused levels, messages are printable,
// and a level that passes the checks goes to a record and back unchanged.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "levels/level_io.h"
#include "levels/level_text.h"

namespace {

using namespace trulen;
using namespace trulen::levels;

bool all_printable(const std::string& text) {
    for (char c : text)
        if (c < 0x20 || c >= 0x7f) return false;
    return true;
}

void check_level(const TextLevel& level) {
    for (const std::string& row : level.rows)
        for (char c : row) FUZZ_CHECK(std::string("# $.*@+").find(c) != std::string::npos, "character %d in a row", c);
    const auto fault = validate(level);
    if (fault) {
        FUZZ_CHECK(all_printable(fault->text()), "unprintable message");
        return;
    }
    const LevelRecord record = encode_level(level);
    const TextLevel back = decode_record(record, level.title);
    FUZZ_CHECK(back.rows == normalised(level).rows, "the record of level %d reads back differently", level.number);
    FUZZ_CHECK(!validate(back), "level %d fails its checks after the trip through a record", level.number);
    FUZZ_CHECK(encode_level(back) == record, "level %d encodes differently the second time", level.number);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string contents(reinterpret_cast<const char*>(data), size);
    std::vector<LevelError> errors;
    const std::vector<TextLevel> levels = parse_collection(contents, errors);
    std::set<int> numbers;
    for (const TextLevel& level : levels) {
        FUZZ_CHECK(level.number >= 1 && numbers.insert(level.number).second, "level number %d", level.number);
        check_level(level);
    }
    for (const LevelError& e : errors) {
        FUZZ_CHECK(e.number >= 1 && numbers.insert(e.number).second, "refused level number %d", e.number);
        FUZZ_CHECK(all_printable(e.text()), "unprintable message");
    }
    // Numbers 1 to N, each a level kept or refused.
    FUZZ_CHECK(numbers.empty() || *numbers.rbegin() == static_cast<int>(numbers.size()), "a gap in the numbers");
    // The text written back reads as levels again.
    std::vector<LevelError> again_errors;
    const auto again = parse_collection(format_collection(levels), again_errors);
    FUZZ_CHECK(again.size() + again_errors.size() >= levels.size() || levels.empty(), "levels lost on the way back");

    if (kind_of_contents(contents) == FileKind::Records) {
        for (std::size_t at = 0; at + level_record_size <= size; at += level_record_size) {
            LevelRecord record;
            for (std::size_t k = 0; k < level_record_size; ++k) record[k] = data[at + k];
            check_level(decode_record(record, "Level"));
        }
    }
    return 0;
}
