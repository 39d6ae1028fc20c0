// Moves taken back with Backspace: the board, the figure, the score and the
// counts after each step and push made and taken back, against tables; and
// random plays against the plays of their standing moves alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/level_file.h"
#include "console/console.h"
#include "fixtures.h"
#include "play/key_wait.h"
#include "play/play.h"

namespace trulen {
namespace {

// The level of `rows` loaded and drawn, and its first pass made (the zero step).
void start(const std::vector<std::string>& rows) {
    // Everything a play touches is global, so each play begins here again from a reset console.
    // The board frame is set before the level is decoded and drawn. A failed ASSERT_TRUE leaves
    // only this function; the caller goes on.
    reset_console();
    init_board_tables();
    set_board_frame(board);
    ASSERT_TRUE(decode_level(testing::level_from_text(rows)));
    draw_board();
    begin_level();
    make_move(Direction::None);
}

// The board in the level notation, the figure in it, for the first `height`
// rows and `width` columns.
std::vector<std::string> board_rows(std::size_t height, std::size_t width) {
    std::vector<std::string> rows;
    // Board cells count from 1, column first. The figure is no cell value: it is laid over the
    // cell from player_column and player_row, and only on Floor or Target. A figure wrongly
    // standing in a crate or wall therefore drops out of the rows, and the comparison with the
    // table fails.
    for (int r = 1; r <= static_cast<int>(height); ++r) {
        std::string row;
        for (int c = 1; c <= static_cast<int>(width); ++c) {
            bool player = c == player_column && r == player_row;
            switch (board.at(c, r)) {
            case Floor: row += player ? '@' : ' '; break;
            case Target: row += player ? '+' : '.'; break;
            case Crate: row += '$'; break;
            case CrateOnTarget: row += '*'; break;
            default: row += '#'; break;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// The screen shows the board as the game draws it: every changed cell redrawn.
::testing::AssertionResult screen_shows_board(std::size_t height, std::size_t width) {
    for (int r = 1; r <= static_cast<int>(height); ++r)
        for (int c = 1; c <= static_cast<int>(width); ++c) {
            // This stays for every cell that is neither figure, floor, target nor crate. The
            // screen's signs differ from the level notation: '+' here is an empty target, not the
            // figure on one, and '#' is a crate, on a target or off it, not a wall.
            std::uint8_t expected = 178;
            if (c == player_column && r == player_row)
                expected = '@';
            else if (board.at(c, r) == Floor)
                expected = ' ';
            else if (board.at(c, r) == Target)
                expected = '+';
            else if (board.at(c, r) == Crate || board.at(c, r) == CrateOnTarget)
                expected = '#';
            // Board cells count from 1 and screen cells from 0, hence the shift by one in both
            // directions.
            if (screen().cell(c - 1, r - 1) != expected)
                return ::testing::AssertionFailure() << "screen cell " << c << "," << r << " is "
                                                     << int{screen().cell(c - 1, r - 1)} << ", not " << int{expected};
        }
    return ::testing::AssertionSuccess();
}

std::string score_field() {
    std::string row = screen().row_text(19);
    return row.substr(27, 5);
}

// Pads on the left to the five columns that score_field cuts out: 99 becomes three spaces and
// "99", -670 one space and "-670". The number must have at most five characters, sign included, or
// the subtraction wraps round.
std::string as_field(int score) {
    std::string digits = std::to_string(score);
    return std::string(5 - digits.size(), ' ') + digits;
}

// Only for keys that make a move. The table test sends 'b' to take_back itself, so the default
// branch is not reached from there.
Direction direction_of(char key) {
    switch (key) {
    case 'u': return Direction::Up;
    case 'd': return Direction::Down;
    case 'l': return Direction::Left;
    case 'r': return Direction::Right;
    default: return Direction::Back;
    }
}

// One key and all that must hold after it. The counts are those of the moves still standing, and a
// push counts as a step too: one push gives 1 and 1, and taking it back gives 0 and 0.
struct Action {
    char key;  // u d l r: a move; b: Backspace
    Moved moved;
    std::vector<std::string> rows_after;
    int score_after;
    int steps_after;
    int pushes_after;
};

struct TakeBackCase {
    const char* name;
    std::vector<std::string> level;
    int start_score;  // set after the first pass; 0: the level's own
    std::vector<Action> actions;
};

// GoogleTest finds this by its name and prints the case's name in messages instead of the raw
// bytes of the struct.
void PrintTo(const TakeBackCase& c, std::ostream* out) { *out << c.name; }

using M = Moved;

// The scores follow from a few amounts. A step costs 1, a push nothing, a crate brought onto
// storage gives 70 and one pushed off takes 70. Taking back reverses the 70 but not the step's
// point, and costs 1 more: 100, 170, then 170 - 70 - 1 = 99. At -600 or below the single points
// are no longer charged, though the 70 still counts. The point comes after the 70: from -530 the
// way back gives -600 and no charge, where charging first would give -601.
const TakeBackCase take_back_cases[] = {
    {"Step",
     {"#####", "#@  #", "#####"},
     0,
     {{'r', M::Step, {"#####", "# @ #", "#####"}, 99, 1, 0}, {'b', M::Step, {"#####", "#@  #", "#####"}, 98, 0, 0}}},
    {"PushOntoStorage",
     {"######", "#@$. #", "######"},
     0,
     {{'r', M::Push, {"######", "# @* #", "######"}, 170, 1, 1},
      {'b', M::Push, {"######", "#@$. #", "######"}, 99, 0, 0}}},
    {"PushOffStorage",
     {"######", "#@*  #", "######"},
     0,
     {{'r', M::Push, {"######", "# +$ #", "######"}, 100, 1, 1},
      {'b', M::Push, {"######", "#@*  #", "######"}, 169, 0, 0}}},
    {"PushFromStorageToStorage",
     {"######", "#@*. #", "######"},
     0,
     {{'r', M::Push, {"######", "# +* #", "######"}, 170, 1, 1},
      {'b', M::Push, {"######", "#@*. #", "######"}, 169, 0, 0}}},
    {"PushFloorToFloorUp",
     {"####", "#  #", "# $#", "# @#", "####"},
     0,
     {{'u', M::Push, {"####", "# $#", "# @#", "#  #", "####"}, 100, 1, 1},
      {'b', M::Push, {"####", "#  #", "# $#", "# @#", "####"}, 99, 0, 0}}},
    {"AtTheStartNothingAndNoCost",
     {"#####", "#@  #", "#####"},
     0,
     {{'b', M::Nothing, {"#####", "#@  #", "#####"}, 100, 0, 0},
      {'l', M::Nothing, {"#####", "#@  #", "#####"}, 100, 0, 0},
      {'b', M::Nothing, {"#####", "#@  #", "#####"}, 100, 0, 0},
      {'r', M::Step, {"#####", "# @ #", "#####"}, 99, 1, 0},
      {'b', M::Step, {"#####", "#@  #", "#####"}, 98, 0, 0},
      {'b', M::Nothing, {"#####", "#@  #", "#####"}, 98, 0, 0}}},
    {"StepAtTheFloor",
     {"#####", "#@  #", "#####"},
     -600,
     {{'r', M::Step, {"#####", "# @ #", "#####"}, -600, 1, 0},
      {'b', M::Step, {"#####", "#@  #", "#####"}, -600, 0, 0}}},
    {"PushOntoStorageAtTheFloor",
     {"######", "#@$. #", "######"},
     -600,
     {{'r', M::Push, {"######", "# @* #", "######"}, -530, 1, 1},
      {'b', M::Push, {"######", "#@$. #", "######"}, -600, 0, 0}}},
    {"PushOntoStorageJustAboveTheFloor",
     {"######", "#@$. #", "######"},
     -599,
     {{'r', M::Push, {"######", "# @* #", "######"}, -529, 1, 1},
      {'b', M::Push, {"######", "#@$. #", "######"}, -600, 0, 0}}},
    {"PushOffStorageBelowTheFloor",
     {"#######", "#@*   #", "#     #", "#######"},
     -600,
     {{'r', M::Push, {"#######", "# +$  #", "#     #", "#######"}, -670, 1, 1},
      {'d', M::Step, {"#######", "# .$  #", "# @   #", "#######"}, -670, 2, 1},
      {'u', M::Step, {"#######", "# +$  #", "#     #", "#######"}, -670, 3, 1},
      {'b', M::Step, {"#######", "# .$  #", "# @   #", "#######"}, -670, 2, 1},
      {'b', M::Step, {"#######", "# +$  #", "#     #", "#######"}, -670, 1, 1},
      {'b', M::Push, {"#######", "#@*   #", "#     #", "#######"}, -600, 0, 0}}},
    {"ManyInARowBackToTheStart",
     {"#######", "#@$ . #", "#  *  #", "#######"},
     0,
     {{'r', M::Push, {"#######", "# @$. #", "#  *  #", "#######"}, 170, 1, 1},
      {'r', M::Push, {"#######", "#  @* #", "#  *  #", "#######"}, 240, 2, 2},
      {'d', M::Nothing, {"#######", "#  @* #", "#  *  #", "#######"}, 240, 2, 2},
      {'l', M::Step, {"#######", "# @ * #", "#  *  #", "#######"}, 239, 3, 2},
      {'d', M::Step, {"#######", "#   * #", "# @*  #", "#######"}, 238, 4, 2},
      {'r', M::Push, {"#######", "#   * #", "#  +$ #", "#######"}, 168, 5, 3},
      {'b', M::Push, {"#######", "#   * #", "# @*  #", "#######"}, 237, 4, 2},
      {'b', M::Step, {"#######", "# @ * #", "#  *  #", "#######"}, 236, 3, 2},
      {'b', M::Step, {"#######", "#  @* #", "#  *  #", "#######"}, 235, 2, 2},
      {'b', M::Push, {"#######", "# @$. #", "#  *  #", "#######"}, 164, 1, 1},
      {'b', M::Push, {"#######", "#@$ . #", "#  *  #", "#######"}, 163, 0, 0},
      {'b', M::Nothing, {"#######", "#@$ . #", "#  *  #", "#######"}, 163, 0, 0}}},
};

// The fixture holds nothing, because the state under test is global and start() sets it anew for
// each case.
class TakeBack : public ::testing::TestWithParam<TakeBackCase> {};

TEST_P(TakeBack, BoardFigureScoreAndCountsAfterEachKey) {
    const TakeBackCase& c = GetParam();
    start(c.level);
    // Must follow start(), whose loading and first pass settle the level's own score. That score
    // includes crates already on storage: a level with one such crate begins at 170, not 100.
    if (c.start_score != 0) current_score = static_cast<std::int16_t>(c.start_score);
    const std::size_t height = c.level.size(), width = c.level[0].size();
    for (std::size_t i = 0; i < c.actions.size(); ++i) {
        const Action& a = c.actions[i];
        SCOPED_TRACE("key " + std::to_string(i + 1) + " '" + a.key + "'");
        // Both calls answer with the kind of move, so a push taken back must report Push and a
        // step Step. Nothing means that board, score and counts all stay as they were.
        Moved moved = a.key == 'b' ? take_back() : make_move(direction_of(a.key));
        EXPECT_EQ(moved, a.moved);
        EXPECT_EQ(board_rows(height, width), a.rows_after);
        EXPECT_EQ(current_score, a.score_after);
        EXPECT_EQ(move_counts().steps, a.steps_after);
        EXPECT_EQ(move_counts().pushes, a.pushes_after);
        EXPECT_TRUE(screen_shows_board(height, width));
        // The score field is compared only after a key that moved something; after Nothing,
        // current_score alone is checked, above.
        if (moved != Moved::Nothing) {
            EXPECT_EQ(score_field(), as_field(a.score_after));
        }
    }
}

// With the prefix the suite is called Play/TakeBack, so the plain TESTs named TakeBack below,
// which have another fixture class, do not clash with it. The case names become parts of test
// names and must be unique, of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Play, TakeBack, ::testing::ValuesIn(take_back_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// Beyond the table's size the oldest moves are gone: the newest can all be
// taken back, then Backspace does nothing and costs nothing.
TEST(TakeBack, BeyondTheTableTheOldestMovesStay) {
    start({"#####", "#@  #", "#####"});
    current_score = 32767;  // so far from the floor that every step costs its point
    // Seven more than the table holds, so exactly the seven oldest moves can no longer be taken
    // back.
    const int moves = static_cast<int>(move_history_capacity) + 7;
    // Right and left in turn move the figure between columns 2 and 3, so each move is a real step
    // and the column tells whether an odd or even number stands.
    for (int i = 0; i < moves; ++i) ASSERT_EQ(make_move(i % 2 == 0 ? Direction::Right : Direction::Left), Moved::Step);
    // An odd count of moves: the figure stands one to the right.
    EXPECT_EQ(player_column, 3);
    for (std::size_t i = 0; i < move_history_capacity; ++i) ASSERT_EQ(take_back(), Moved::Step) << i;
    // The seven oldest stand: the figure is where the seventh left it.
    EXPECT_EQ(player_column, 3);
    EXPECT_EQ(move_counts().steps, 7);
    const std::int16_t score = current_score;
    // Each step made cost one point and each step taken back another; the seven lost from the
    // table cost only the first.
    EXPECT_EQ(score, 32767 - moves - static_cast<int>(move_history_capacity));
    EXPECT_EQ(take_back(), Moved::Nothing);
    EXPECT_EQ(current_score, score);
    EXPECT_EQ(player_column, 3);
    // Moves made now can be taken back again.
    EXPECT_EQ(make_move(Direction::Left), Moved::Step);
    // Entries are taken in again after the full table has been emptied: the step went to column 2,
    // and this returns to 3.
    EXPECT_EQ(take_back(), Moved::Step);
    EXPECT_EQ(player_column, 3);
}

// ---- Random plays ------------------------------------------------------------

const std::vector<std::string> open_room = {
    "#########",  //
    "#       #",  //
    "# $ . $ #",  //
    "#  @ *  #",  //
    "# . $ . #",  //
    "#       #",  //
    "#########",
};

// The outcome of a random play, copied out of the globals because replay() starts the level again
// and overwrites them.
struct Play {
    std::int16_t score = 0;
    std::int16_t lowest = 0;
    std::vector<Direction> standing;  // the moves not taken back, in order
    int steps_taken_back = 0;
    int pushes_taken_back = 0;
    std::vector<std::string> rows;
    int column = 0, row = 0;
};

// `keys` random keys on the open room, a Backspace with the chance `back`.
Play random_play(std::mt19937& random, int keys, double back) {
    start(open_room);
    Play p;
    p.lowest = current_score;
    std::bernoulli_distribution is_back(back);
    // The numbers are cast straight to Direction, so the four moves must be the values 1 to 4,
    // with None and Back outside them.
    std::uniform_int_distribution<int> direction(1, 4);
    // Runs in step with p.standing, one kind for each direction, so its last entry is what the
    // next take_back() must report.
    std::vector<Moved> kinds;
    for (int i = 0; i < keys; ++i) {
        if (is_back(random)) {
            Moved moved = take_back();
            if (moved == Moved::Nothing) {
                // Nothing is right only when no move stands. A play must therefore not have more
                // moves standing than the table holds and then take them all back, or this fails.
                EXPECT_TRUE(p.standing.empty());
            } else {
                EXPECT_EQ(moved, kinds.back());
                (moved == Moved::Push ? p.pushes_taken_back : p.steps_taken_back) += 1;
                p.standing.pop_back();
                kinds.pop_back();
            }
        } else {
            auto d = static_cast<Direction>(direction(random));
            Moved moved = make_move(d);
            // A blocked move is not recorded, as there is nothing to take back and a replay could
            // not make it.
            if (moved != Moved::Nothing) {
                p.standing.push_back(d);
                kinds.push_back(moved);
            }
        }
        // Taken after every key, since a play may touch the floor and rise again by 70 with a
        // crate on storage.
        p.lowest = std::min(p.lowest, current_score);
    }
    p.score = current_score;
    p.rows = board_rows(open_room.size(), open_room[0].size());
    p.column = player_column;
    p.row = player_row;
    // Pushes are counted among the steps, so the step count equals the number of all standing
    // moves.
    EXPECT_EQ(move_counts().steps, static_cast<int>(p.standing.size()));
    return p;
}

// The standing moves alone, played from the start: the same board, and the score.
std::int16_t replay(const Play& p) {
    start(open_room);
    // Each standing move did something in the play, and taking moves back restores the board, so
    // each must do something here as well.
    for (Direction d : p.standing) EXPECT_NE(make_move(d), Moved::Nothing);
    EXPECT_EQ(board_rows(open_room.size(), open_room[0].size()), p.rows);
    EXPECT_EQ(player_column, p.column);
    EXPECT_EQ(player_row, p.row);
    return current_score;
}

TEST(TakeBack, AboveTheFloorEachStepBackCostsTwoAndEachPushBackOne) {
    // The seed is fixed, but the standard leaves the distributions' algorithms to the library, so
    // another standard library may give other plays.
    std::mt19937 random(30);
    // Every third play presses Backspace half the time and so tends back to the start, where
    // Backspace does nothing; the others build up longer runs of standing moves.
    for (int play = 0; play < 300; ++play) {
        SCOPED_TRACE("play " + std::to_string(play));
        // 400 keys from 100 cannot reach -600.
        Play p = random_play(random, 400, play % 3 == 0 ? 0.5 : 0.2);
        // A key costs at most one point, and crates on storage only add to the 100, so the lowest
        // possible is 100 - 400 = -300. The sum below holds only while every point is really
        // charged.
        ASSERT_GT(p.lowest, -600);
        std::int16_t standing_score = replay(p);
        // A step taken back has cost a point each way, a push only the one for taking it back.
        // With 3 steps and 2 pushes taken back the play ends 8 below its replay.
        EXPECT_EQ(p.score, standing_score - 2 * p.steps_taken_back - p.pushes_taken_back);
    }
}

// Near the floor some points are not charged, so the exact sum no longer holds. What remains is
// that taking moves back must never gain points over playing the standing moves alone.
TEST(TakeBack, AtTheFloorNeverMoreThanTheStandingMoves) {
    std::mt19937 random(600);
    int reached_floor = 0;
    for (int play = 0; play < 60; ++play) {
        SCOPED_TRACE("play " + std::to_string(play));
        Play p = random_play(random, 3000, play % 2 == 0 ? 0.45 : 0.25);
        // A crate pushed off storage can carry the score past -600, so the lowest score may lie
        // below the floor and not just on it.
        if (p.lowest <= -600) ++reached_floor;
        EXPECT_LE(p.score, replay(p));
    }
    // Keeps the test from passing without its subject: more than half of the 60 plays must have
    // come down to the floor.
    EXPECT_GT(reached_floor, 30);
}

}  // namespace
}  // namespace trulen
