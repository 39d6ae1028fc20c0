// Fixtures for flow tests.
#include "fixtures.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "levels/level_text.h"

namespace trulen::testing {

LevelRecord level_from_text(const std::vector<std::string>& rows) { return levels::encode_rows(rows); }

void write_level_file(const std::vector<LevelRecord>& levels, int count) {
    std::ofstream out("trulen.dat", std::ios::binary | std::ios::trunc);
    for (int i = 0; i < count; ++i) {
        const LevelRecord& record = levels[std::min<std::size_t>(static_cast<std::size_t>(i), levels.size() - 1)];
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }
    if (!out) throw std::runtime_error("cannot write trulen.dat");
}

void write_player_file(const std::vector<PlayerRecord>& players) {
    std::ofstream out("spieler.dat", std::ios::binary | std::ios::trunc);
    for (const PlayerRecord& player : players) {
        PlayerBytes bytes = encode_player(player);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (!out) throw std::runtime_error("cannot write spieler.dat");
}

std::vector<std::uint8_t> read_file_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool file_exists(const std::string& name) { return std::filesystem::exists(name); }

PlayerRecord make_player(const char* name, std::uint8_t highest_level, std::initializer_list<std::int16_t> best_scores,
                         std::uint16_t pin_code) {
    PlayerRecord player;
    player.name.assign(name);
    player.highest_level = highest_level;
    int level = 1;
    for (std::int16_t score : best_scores) player.best_score[level++] = score;
    player.pin_code = pin_code;
    return player;
}

Pipe::Pipe() { ok = ::pipe(fd) == 0; }

Pipe::~Pipe() {
    if (!ok) return;
    ::close(fd[0]);
    ::close(fd[1]);
}

TempFolder::TempFolder() {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr) throw std::runtime_error("getcwd");
    previous_ = here;
    std::string pattern = (std::filesystem::temp_directory_path() / "trulen-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = buffer.data();
    if (::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir");
}

TempFolder::~TempFolder() {
    if (::chdir(previous_.c_str()) != 0) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace trulen::testing
