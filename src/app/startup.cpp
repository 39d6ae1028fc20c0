// Start-up, and the run that ties it to the end of the game (see app/quit.cpp).
#include "app/startup.h"

#include <cerrno>

#include "app/main_loop.h"
#include "app/title.h"
#include "board/board.h"
#include "board/level_file.h"
#include "console/console.h"
#include "play/key_wait.h"
#include "play/random.h"
#include "players/player_file.h"

namespace trulen {

std::uint16_t saved_video_mode = 0;

namespace {

constexpr const char* bare_level_file_name = "trulen.dat";
constexpr const char* player_file_name = "spieler.dat";

const char* level_file_name = bare_level_file_name;
bool player_file_opened_early = false;
RecordFile early_player_file;
int early_player_file_failure = 0;

Place here(std::uint16_t check) { return Place{module::startup, check}; }

// The machine's player file is made by the installation, never by the game:
// the game may not write its folder, and a file made by a player would be the
// player's to spoil.
void take_early_player_file() {
    if (early_player_file_failure != 0)
        file_error(early_player_file, FileOperation::Open, early_player_file_failure, here(0x0004));
    player_file = early_player_file;
}

void open_player_file() {
    if (player_file_opened_early) {
        take_early_player_file();
        return;
    }
    // Created only when it does not exist; any other failure is reported, so
    // an existing file is never truncated or replaced.
    int failure = try_open_file(player_file, player_file_name, player_record_size, Access::ReadWrite);
    if (failure == 0) return;
    if (failure != ENOENT) file_error(player_file, FileOperation::Open, failure, here(0x0002));
    failure = try_create_file(player_file, player_file_name, player_record_size);
    if (failure == 0) return;
    // Another game starting at the same moment may have made it meanwhile: one
    // more open, never a loop. A name that neither opens nor can be made (a
    // link to a file that is not there) is the creation's failure.
    if (failure == EEXIST && try_open_file(player_file, player_file_name, player_record_size, Access::ReadWrite) == 0)
        return;
    file_error(player_file, FileOperation::Create, failure, here(0x0003));
}

}  // namespace

void use_level_file(const char* path) { level_file_name = path; }

void use_opened_player_file(RecordFile file, int failure) {
    player_file_opened_early = true;
    early_player_file = file;
    early_player_file_failure = failure;
}

void reset_program_state() {
    reset_console();
    reset_board();
    reset_key_wait();
    reset_random();
    reset_player_file();
    level_file = RecordFile{};
    saved_video_mode = 0;
    current_level = 0;
    level_file_name = bare_level_file_name;
    player_file_opened_early = false;
    early_player_file = RecordFile{};
    early_player_file_failure = 0;
}

int run_game(Device& device) {
    set_console_device(&device);
    try {
        pending_scan_code = 0;
        set_video_mode(1);
        saved_video_mode = previous_video_mode;
        init_board_tables();
        set_board_frame(board);
        open_file(level_file, level_file_name, level_record_size, Access::ReadOnly, here(0x0001));
        check_level_file();
        open_player_file();
        check_player_file();
        show_title_and_demo();
        main_loop();
    } catch (const ProgramExit& exit) {
        console_restore();
        return exit.status;
    }
}

}  // namespace trulen
