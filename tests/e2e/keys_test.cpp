// Keys as real terminals and links deliver them: NUL from Ctrl-Space, Enter
// as CR LF, and an arrow whose bytes a network link has pulled apart.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e_fixtures.h"

namespace trulen::e2e {
namespace {

using namespace std::chrono_literals;

const std::string nul(1, '\0');

// A terminal of this machine, whatever the test itself runs under: the
// variables given empty count as not set.
SessionOptions local_game(const TempFolder& folder) {
    SessionOptions options = game_in(folder);
    options.environment = {"SSH_CONNECTION=", "SSH_TTY="};
    return options;
}

SessionOptions remote_game(const TempFolder& folder) {
    SessionOptions options = game_in(folder);
    options.environment = {"SSH_CONNECTION=192.0.2.7 50022 192.0.2.1 22", "SSH_TTY="};
    return options;
}

// Every game here plays the two corridors in a folder of its own.
class Keys : public ::testing::Test {
protected:
    Keys() { write_file(folder.file("trulen.dat"), fixture_level_file()); }
    TempFolder folder;
};

// Ctrl-Space sends NUL; it is no key, wherever the game waits for one: at
// the PIN, in a level and in the level choice the game goes on as if it had
// not come. Ctrl-C stays the key that ends the game.
TEST_F(Keys, NulIsNoKeyAtThePinInALevelAndInTheLevelChoice) {
    PtySession game(local_game(folder));
    ASSERT_TRUE(pass_title_and_demo(game));
    // At the PIN: four keys besides the NULs make the PIN, so both entries agree.
    ASSERT_TRUE(log_in_new_player(game, "Nora", "1" + nul + "23" + nul + "4"));
    game.send(nul);
    game.send(keys::right);
    ASSERT_TRUE(shows_text_at(game, 3, 2, "@")) << game.dump();
    game.send(nul + nul);
    game.send(keys::right);
    ASSERT_TRUE(shows_text_at(game, 4, 2, "@")) << game.dump();
    game.send(keys::escape);
    ASSERT_TRUE(shows_text(game, "In welche Ebene ?"));
    game.send(nul);
    game.send("7");
    ASSERT_TRUE(shows_text_at(game, 29, 12, "7")) << game.dump();
    EXPECT_TRUE(game.running());
    game.send("\x03");
    ASSERT_TRUE(ends_with_status(game, 0));
    EXPECT_TRUE(terminal_given_back(game));
    // The PIN was taken as 1234: the same player logs in with it.
    PtySession again(local_game(folder));
    ASSERT_TRUE(pass_title_and_demo(again));
    again.send("Nora\r");
    ASSERT_TRUE(shows_text(again, "Ihre Geheimzahl ein:"));
    again.send("1234");
    ASSERT_TRUE(shows_text_at(again, 22, 3, "Ebene  1")) << again.dump();
    ASSERT_TRUE(leave_level_and_end(again));
}

// A terminal that sends Enter as CR LF, or as CR NUL: each is one Enter, at
// the name of a new and of a known player and in the level choice.
TEST_F(Keys, EnterAsCrLfOrCrNulIsOneEnter) {
    {
        PtySession game(local_game(folder));
        ASSERT_TRUE(pass_title_and_demo(game));
        game.send("Olga\r\n");
        ASSERT_TRUE(shows_text(game, "Bitte eine 4-stellige"));
        game.send("2468");
        ASSERT_TRUE(shows_text(game, "nochmal wiederholen"));
        game.send("2468");
        ASSERT_TRUE(shows_text_at(game, 22, 3, "Ebene  1")) << game.dump();
        game.send(keys::escape);
        ASSERT_TRUE(shows_text(game, "In welche Ebene ?"));
        game.send("-1\r\n");
        ASSERT_TRUE(ends_with_status(game, 0));
    }
    for (const std::string& enter : {std::string("\r\n"), "\r" + nul}) {
        PtySession game(local_game(folder));
        ASSERT_TRUE(pass_title_and_demo(game));
        game.send("Olga" + enter);
        ASSERT_TRUE(shows_text(game, "Ihre Geheimzahl ein:"));
        game.send("2468");
        ASSERT_TRUE(shows_text_at(game, 22, 3, "Ebene  1")) << game.dump();
        game.send(keys::escape);
        ASSERT_TRUE(shows_text(game, "In welche Ebene ?"));
        // A level above the highest is asked again; a second Enter on the
        // cleared field would play level 1 instead.
        game.send("9" + enter);
        game.send("x");
        ASSERT_TRUE(shows_text_at(game, 29, 12, "x ")) << game.dump();
        game.send("\b-1" + enter);
        ASSERT_TRUE(ends_with_status(game, 0));
    }
}

// An arrow whose Esc came in a packet of its own, `gap` before the rest.
void send_split(PtySession& game, std::string_view arrow, std::chrono::milliseconds gap) {
    game.send(arrow.substr(0, 1));
    std::this_thread::sleep_for(gap);
    game.send(arrow.substr(1));
}

// Over a remote login the three steps of level 1, each an arrow split 30,
// 60 and 120 ms apart, are three steps: the level is solved, and the level
// choice never shows.
TEST_F(Keys, ArrowsSplitOverARemoteLinkStayArrows) {
    PtySession game(remote_game(folder));
    ASSERT_TRUE(pass_title_and_demo(game));
    ASSERT_TRUE(log_in_new_player(game, "Pia", "1357"));
    int column = 2;
    for (auto gap : {30ms, 60ms, 120ms}) {
        send_split(game, keys::right, gap);
        ASSERT_TRUE(shows_text_at(game, ++column, 2, "@")) << "split " << gap.count() << " ms\n" << game.dump();
        EXPECT_FALSE(game.screen_contains("In welche Ebene ?")) << game.dump();
    }
    ASSERT_TRUE(shows_text_at(game, 26, 24, "GESCHAFFT"));
    ASSERT_TRUE(shows_text_at(game, 22, 3, "Ebene  2"));
    ASSERT_TRUE(leave_level_and_end(game));
}

// On this machine's terminal a pause that long after Esc is a lone Esc, as
// the player who presses Esc expects it at once: the level is left, and the
// rest of the bytes are typed into the level choice.
TEST_F(Keys, AnArrowSplitLongOnALocalTerminalIsEscAndLetters) {
    PtySession game(local_game(folder));
    ASSERT_TRUE(pass_title_and_demo(game));
    ASSERT_TRUE(log_in_new_player(game, "Pia", "1357"));
    send_split(game, keys::right, 120ms);
    ASSERT_TRUE(shows_text(game, "In welche Ebene ?"));
    ASSERT_TRUE(shows_text_at(game, 29, 12, "[C")) << game.dump();
    game.signal(SIGTERM);
    ASSERT_TRUE(ends_with_status(game, 255));
}

}  // namespace
}  // namespace trulen::e2e
