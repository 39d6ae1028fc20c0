// What the end-to-end tests set up around the game: a fresh folder for each
// run, small level files, and the common stretches of a start.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/level_file.h"
#include "fixtures.h"
#include "players/player_file.h"
#include "pty_session.h"

namespace trulen::e2e {

using testing::TempFolder;

// A level drawn as text in the common notation: '#' wall, '$' crate, '.'
// storage place, '*' crate on a storage place, '@' the player, '+' the player
// on a storage place, ' ' floor. The first row is row 1, the first character column 1.
LevelRecord level_from_text(std::initializer_list<const char*> rows);

// Level 1: a corridor where three steps right push the crate home.
LevelRecord corridor_level();
// Level 2 and every later one: another corridor, told apart by its crate at column 4.
LevelRecord second_corridor_level();

// `levels`, the last repeated up to 50 records: a whole level file's bytes.
std::vector<std::uint8_t> level_file_bytes(const std::vector<LevelRecord>& levels);
// The level file the tests play on: the two corridors.
std::vector<std::uint8_t> fixture_level_file();

// Whole-file helpers; each fails the test (by exception) when the call fails.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_file(const std::string& path);
bool file_exists(const std::string& path);
// The records of a player file, decoded; a size that is no whole number of
// records fails the test (by exception).
std::vector<PlayerRecord> stored_players(const std::string& path);
uid_t owner_of(const std::string& path);
void change_mode(const std::string& path, mode_t mode);
void change_owner(const std::string& path, uid_t user, gid_t group);
// Whether `user` in `group` may run the program at `path`: asked of the kernel
// in a child that takes those ids, so every closed folder above it counts.
bool can_run_as(const std::string& path, uid_t user, gid_t group);
// The game program as `user` in `group` can run it: the build's own when every
// folder above it lets them through (a clone under /root does not), else a copy
// in `folder`, which is opened to all. Empty when even the copy is out of reach;
// the test then skips, saying why.
std::string game_program_for(uid_t user, gid_t group, const TempFolder& folder);

// Session options for the game in `folder` at the given size.
SessionOptions game_in(const TempFolder& folder, int columns = 80, int rows = 24);

// Line settings unlike a fresh terminal's, so that "given back as found" and
// "set to some defaults" cannot be mistaken for each other.
void unusual_settings(termios& settings);

// Checks that wait (within the safety timeout) and tell what the screen
// showed when they fail.
::testing::AssertionResult shows_text(PtySession& session, std::string_view text);
::testing::AssertionResult shows_text_at(PtySession& session, int column, int row, std::string_view text);
::testing::AssertionResult ends_with_status(PtySession& session, int status);
// The rows that are not empty, trailing blanks dropped, joined by one space:
// text broken at its spaces over several rows reads whole again.
std::string rows_joined(PtySession& session);
// After the end, the normal screen from its top: `sentence` broken at its
// spaces over as many rows as it needs (no word cut in two), then `report` on
// a row of its own.
::testing::AssertionResult tells_then_reports(PtySession& session, std::string_view sentence, std::string_view report);
// The line settings as they were before the start, the normal screen back and the cursor shown.
::testing::AssertionResult terminal_given_back(PtySession& session);

// A key during the title, and another once the demo plays: then the ranking list and the login follow.
::testing::AssertionResult pass_title_and_demo(PtySession& session);
// The login of a player not yet in the player file, up to the first level's game screen.
::testing::AssertionResult log_in_new_player(PtySession& session, std::string_view name, std::string_view pin);
// Esc in a level, then -1 at the level choice: the orderly end, status 0.
::testing::AssertionResult leave_level_and_end(PtySession& session);

}  // namespace trulen::e2e
