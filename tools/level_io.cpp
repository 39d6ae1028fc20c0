// File access for the level tool; every stream operation is checked.
#include "level_io.h"

#include <fstream>
#include <iterator>

namespace trulen::levels {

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
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool looks_like_level_file(const std::string& path, const std::string& contents) {
    if (contents.empty() || contents.size() % level_record_size != 0) return false;
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".dat") == 0) return true;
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

}  // namespace trulen::levels
