// Small fixtures for every kind of test: levels drawn as text, level and
// player files, temporary folders.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/level_file.h"
#include "console/device.h"
#include "players/player_file.h"

namespace trulen::testing {

// A level in the common text notation ('#' wall, '$' crate, '.' storage place,
// '*' crate on storage, '@' player, '+' player on storage, ' ' floor), its
// first row at row 1 and first column at column 1: the level tool's encoder,
// placing the rows as they stand.
LevelRecord level_from_text(const std::vector<std::string>& rows);

// The console on `device` in the game's text mode, and the board tables and an
// empty framed board, as the game has them before it loads a level.
void set_up_board(Device& device);
// That, with `record` decoded onto the board and drawn; false when the game
// refuses the record (and nothing is drawn).
bool set_up_level(Device& device, const LevelRecord& record);

// Writes `levels` to trulen.dat in the current folder, the last one repeated
// up to 50 records (or exactly `count` records when given).
void write_level_file(const std::vector<LevelRecord>& levels, int count = 50);

void write_player_file(const std::vector<PlayerRecord>& players);
// Writes `bytes` to `name` whole, replacing what stood there.
void write_bytes(const char* name, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_file_bytes(const std::string& name);
bool file_exists(const std::string& name);

PlayerRecord make_player(const char* name, std::uint8_t highest_level, std::initializer_list<std::int16_t> best_scores,
                         std::uint16_t pin_code = 0);

// A pipe, closed at the end: a descriptor that is surely no terminal.
struct Pipe {
    Pipe();
    ~Pipe();
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int fd[2] = {-1, -1};
    bool ok = false;
};

// A fresh folder made with mkdtemp, removed with all it holds at the end. Made
// with `TempFolder::entered`, it is the current folder for its lifetime, and
// the folder before it is current again after it.
class TempFolder {
public:
    struct Entered {};
    static constexpr Entered entered{};

    TempFolder();
    explicit TempFolder(Entered);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string previous_;  // where to go back to, when entered
};

}  // namespace trulen::testing
