// File access for the level tool; every stream operation is checked.
#include "level_io.h"

#include <fstream>
#include <iterator>

namespace trulen::levels {

// Moves levels between files and TextLevel lists for the tool. load_levels reads a whole file into
// memory, lets looks_like_level_file choose between fixed-size records and text, and decodes or
// parses accordingly. On the way out, select_for_file narrows a collection to the wanted levels
// and records_of encodes them into one string of bytes for write_whole_file. Faults come back in
// the caller's strings and lists; nothing is printed here.
bool read_whole_file(const std::string& path, std::string& contents, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool write_whole_file(const std::string& path, const std::string& contents, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot create " + path;
        return false;
    }
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closing flushes the stream's buffer, so a write that fails only then, as on a full disk,
    // still shows in the test below.
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool looks_like_level_file(const std::string& path, const std::string& contents) {
    // Size decides first: a file that is empty or not a whole number of records counts as text,
    // even with a .dat name.
    if (contents.empty() || contents.size() % level_record_size != 0) return false;
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".dat") == 0) return true;
    // Read as unsigned, since with a signed char the bytes from 128 up would be negative and pass
    // for control characters.
    for (unsigned char ch : contents)
        if (ch < 32 && ch != '\n' && ch != '\r' && ch != '\t') return true;
    return false;
}

std::vector<TextLevel> load_levels(const std::string& path, std::vector<LevelError>& errors, std::string& failure) {
    std::string contents;
    if (!read_whole_file(path, contents, failure)) return {};
    if (!looks_like_level_file(path, contents)) return parse_collection(contents, errors);
    std::vector<TextLevel> levels;
    for (std::size_t at = 0; at + level_record_size <= contents.size(); at += level_record_size) {
        LevelRecord record;
        for (std::size_t k = 0; k < level_record_size; ++k) record[k] = static_cast<std::uint8_t>(contents[at + k]);
        levels.push_back(decode_record(record, "Level " + std::to_string(levels.size() + 1)));
    }
    return levels;
}

std::string records_of(const std::vector<TextLevel>& levels) {
    std::string bytes;
    for (const TextLevel& level : levels) {
        const LevelRecord record = encode_level(level);
        bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
    }
    return bytes;
}

namespace {

bool whole_number(const std::string& text, long long& value) {
    // Six digits at most, so stoll can neither throw nor overflow; signs and blanks are refused.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoll(text);
    return true;
}

// Appends indexes from 0 in the order written, repeats included: "3,1-2" gives 2, 0, 1. On false,
// `out` may already hold the parts before the bad one.
bool parse_pick(const std::string& list, std::size_t count, std::vector<std::size_t>& out) {
    std::size_t at = 0;
    // The test is <= so that an empty part after a last comma is still looked at: "1," leaves `at`
    // at 2, the list's size, and the empty part is refused.
    while (at <= list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        const std::string part = list.substr(at, end - at);
        long long from = 0, to = 0;
        const std::size_t dash = part.find('-');
        if (dash == std::string::npos) {
            if (!whole_number(part, from)) return false;
            to = from;
        } else if (!whole_number(part.substr(0, dash), from) || !whole_number(part.substr(dash + 1), to)) {
            return false;
        }
        if (from < 1 || to < from || static_cast<std::size_t>(to) > count) return false;
        for (long long k = from; k <= to; ++k) out.push_back(static_cast<std::size_t>(k - 1));
        at = end + 1;
    }
    return true;
}

}  // namespace

bool select_for_file(const std::vector<TextLevel>& all, const std::string& pick, std::vector<TextLevel>& chosen,
                     std::vector<std::string>& messages) {
    chosen.clear();
    if (!pick.empty()) {
        std::vector<std::size_t> picks;
        if (!parse_pick(pick, all.size(), picks)) {
            messages.push_back("--pick " + pick + " does not name levels among 1 to " + std::to_string(all.size()));
            return false;
        }
        for (std::size_t k : picks) chosen.push_back(all[k]);
    } else {
        chosen = all;
        if (chosen.size() > static_cast<std::size_t>(level_count)) {
            messages.push_back(std::to_string(all.size()) + " levels, taking the first " +
                               std::to_string(level_count) + " (choose others with --pick)");
            // Cut before the validation below, so faults in levels past the limit do not matter.
            chosen.resize(static_cast<std::size_t>(level_count));
        }
    }
    bool ok = true;
    // The loop goes on after a fault, so one run names every invalid level chosen.
    for (const TextLevel& level : chosen) {
        if (auto e = validate(level)) {
            messages.push_back(e->text());
            ok = false;
        }
    }
    if (ok && chosen.size() != static_cast<std::size_t>(level_count)) {
        messages.push_back(std::to_string(chosen.size()) + " levels, but the game needs exactly " +
                           std::to_string(level_count));
        ok = false;
    }
    return ok;
}

}  // namespace trulen::levels
