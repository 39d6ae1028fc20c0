// A level record of any bits, decoded and played with any keys.
//
// Input: 114 bytes of level record, then one byte per key (most bytes are one
// of the eight move keys, the rest Esc, Ctrl-C and other keys); Esc ends the
// stream. Before every key read and at the end: the frame is still walls, the
// number of crates is what it was, the player stands on floor or a storage
// place, and every screen cell of the playing area shows its board cell.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "app/quit.h"
#include "app/startup.h"
#include "board/board.h"
#include "board/level_file.h"
#include "console/console.h"
#include "console/runtime_error.h"
#include "fuzz_check.h"
#include "fuzz_folder.h"
#include "play/play.h"
#include "players/player_file.h"
#include "scripted_device.h"

namespace {

using namespace trulen;

constexpr Key move_keys[] = {keys::up, keys::down, keys::right, keys::left, {'8', 0}, {'2', 0}, {'6', 0}, {'4', 0}};
// Ends, the PC's letters whose codes are the arrows' scan codes, Backspace (a move taken back), keys
// that mean nothing here.
constexpr Key other_keys[] = {keys::escape,
                              keys::ordinary(key_char::ctrl_c),
                              {0, key_scan::ctrl_2},
                              keys::enter,
                              {'H', 0},
                              {'P', 0},
                              {'M', 0},
                              {'K', 0},
                              keys::function(1),
                              keys::home,
                              keys::del,
                              {'x', 0},
                              {' ', 0},
                              keys::backspace,
                              {'5', 0},
                              {0, 27}};

int count_crates() {
    int crates = 0;
    for (int r = 1; r <= area_rows; ++r)
        for (int c = 1; c <= area_columns; ++c)
            if (board.at(c, r) == Crate || board.at(c, r) == CrateOnTarget) ++crates;
    return crates;
}

int crates_at_start = 0;

void check_board(const char* when) {
    for (int c = 0; c < board_columns; ++c)
        FUZZ_CHECK(board.at(c, 0) == Wall && board.at(c, board_rows - 1) == Wall, "%s: frame at column %d", when, c);
    for (int r = 0; r < board_rows; ++r)
        FUZZ_CHECK(board.at(0, r) == Wall && board.at(board_columns - 1, r) == Wall, "%s: frame at row %d", when, r);
    FUZZ_CHECK(count_crates() == crates_at_start, "%s: %d crates, %d at the start", when, count_crates(),
               crates_at_start);
    int pc = player_column, pr = player_row;
    FUZZ_CHECK(pc >= 1 && pc <= area_columns && pr >= 1 && pr <= area_rows, "%s: player at %d,%d", when, pc, pr);
    FUZZ_CHECK(board.at(pc, pr) == Floor || board.at(pc, pr) == Target, "%s: player on cell code %d", when,
               static_cast<int>(board.at(pc, pr)));
    for (int r = 1; r <= area_rows; ++r) {
        for (int c = 1; c <= area_columns; ++c) {
            std::uint8_t expected = c == pc && r == pr ? '@' : GlyphTable[board.at(c, r)];
            std::uint8_t shown = screen().cell(c - 1, r - 1);
            FUZZ_CHECK(shown == expected, "%s: screen %d,%d shows %u, board wants %u", when, c, r,
                       static_cast<unsigned>(shown), static_cast<unsigned>(expected));
        }
    }
}

// The scripted device, checking the board whenever the game asks for a key.
class CheckingDevice final : public Device {
public:
    testing::ScriptedDevice script;

    int enter_game_screen() override { return script.enter_game_screen(); }
    void leave_game_screen() override { script.leave_game_screen(); }
    bool game_screen_active() const override { return script.game_screen_active(); }
    void present(ScreenModel& s) override { script.present(s); }
    bool key_waiting(ScreenModel& s) override { return script.key_waiting(s); }
    Key take_key(ScreenModel& s) override {
        check_board("before a key");
        return script.take_key(s);
    }
    std::int64_t now_ms() override { return script.now_ms(); }
    void sleep_until(std::int64_t moment_ms, ScreenModel& s) override { script.sleep_until(moment_ms, s); }
    std::uint32_t time_of_day_ms() override { return script.time_of_day_ms(); }
    std::uint32_t tick_count() override { return script.tick_count(); }
    void tone_on(std::uint16_t hertz) override { script.tone_on(hertz); }
    void tone_off() override { script.tone_off(); }
    void restore(const char* sentence, const char* report) override { script.restore(sentence, report); }
};

// Ctrl-C ends the game through quit_game, which closes the player file: it
// must be open, as in the game.
void open_player_file() {
    static const std::string name = fuzzing::fuzz_file("spieler.dat");
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    FUZZ_CHECK(fd >= 0, "cannot make %s", name.c_str());
    ::close(fd);
    open_file(player_file, name.c_str(), player_record_size, Access::ReadWrite, Place{0, 0});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < level_record_size) return 0;
    LevelRecord record;
    std::memcpy(record.data(), data, level_record_size);

    if (player_file.fd >= 0) close_file(player_file, Place{0, 0});
    reset_program_state();
    CheckingDevice device;
    for (std::size_t i = level_record_size; i < size; ++i) {
        std::uint8_t b = data[i];
        device.script.key(b < 0xE0 ? move_keys[b % 8] : other_keys[(b - 0xE0) % 16]);
    }
    device.script.esc();

    testing::set_up_board(device);
    if (!decode_level(record)) return 0;  // the game refuses such a record before play
    open_player_file();
    draw_board();
    crates_at_start = count_crates();
    check_board("after drawing");

    bool quit = false;
    try {
        play_level(true);
    } catch (const testing::ScriptExhausted&) {
        FUZZ_CHECK(false, "play went on past the ending Esc");
    } catch (const ProgramExit& exit) {
        FUZZ_CHECK(exit.status == 0, "ended with status %d", exit.status);
        FUZZ_CHECK(player_file.fd < 0, "quit without closing the player file");
        quit = true;
    }
    check_board(quit ? "after Ctrl-C" : "after play");
    set_console_device(nullptr);
    return 0;
}
