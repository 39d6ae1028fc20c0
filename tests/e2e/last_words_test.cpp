// What the game says last stays readable on the terminal after its end: the
// refusal of a wrong PIN, a refusal of the terminal broken at its spaces on
// a narrow one, and the refusal of input that is no terminal at all.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "e2e_fixtures.h"
#include "players/login.h"
#include "players/player_file.h"

namespace trulen::e2e {
namespace {

TEST(LastWords, AWrongPinsRefusalStaysOnTheNormalScreen) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PlayerRecord anna;
    anna.name = String10::from("Anna");
    anna.highest_level = 1;
    const std::uint8_t pin[4] = {'4', '7', '1', '1'};
    anna.pin_code = pin_value(anna.name, pin);
    PlayerBytes record = encode_player(anna);
    std::vector<std::uint8_t> before(record.begin(), record.end());
    write_file(folder.file("spieler.dat"), before);
    SessionOptions options = game_in(folder);
    options.adjust_settings = unusual_settings;
    PtySession game(options);
    ASSERT_TRUE(pass_title_and_demo(game));
    game.send("Anna");
    game.send(keys::enter);
    ASSERT_TRUE(shows_text(game, "Ihre Geheimzahl ein:"));
    game.send("4712");
    ASSERT_TRUE(ends_with_status(game, 0));
    EXPECT_TRUE(terminal_given_back(game));
    EXPECT_EQ(game.row_text(1), "Tut mir leid ... die Geheimzahl war falsch.") << game.dump();
    EXPECT_EQ(read_file(folder.file("spieler.dat")), before);
}

// The refusal goes to standard error, the report to the terminal after it;
// on a terminal of 32 columns (the report's width) both read whole, no word cut in two.
TEST(LastWords, ARefusalOfTheTerminalBreaksAtItsSpaces) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    SessionOptions options = game_in(folder, 32, 12);
    options.environment = {"TERM=dumb"};
    PtySession game(options);
    ASSERT_TRUE(ends_with_status(game, 152));
    EXPECT_TRUE(terminal_given_back(game));
    // The terminal is named by its device, which the session does not know beforehand.
    std::string told = rows_joined(game);
    // "Das Terminal /dev/pts/N kann ...": the device is the word after the opening.
    const std::string opening = "Das Terminal ";
    ASSERT_EQ(told.rfind(opening + "/dev/pts/", 0), 0u) << game.dump();
    const std::size_t end = told.find(' ', opening.size());
    ASSERT_NE(end, std::string::npos) << game.dump();
    const std::string device = told.substr(opening.size(), end - opening.size());
    EXPECT_TRUE(tells_then_reports(game,
                                   "Das Terminal " + device +
                                       " kann den Cursor nicht setzen (TERM=dumb): Trulen braucht ein Terminal, das "
                                       "es kann.",
                                   "Runtime error 152 at 0010:0001."));
}

// Standard input no terminal at all: refused as before, the sentence on
// standard error whole on one line, since that is no terminal either.
TEST(LastWords, InputThatIsNoTerminalIsRefused) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    std::string command = "cd '" + folder.path() + "' && '" + default_program() + "' </dev/null >out.txt 2>err.txt";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 152);
    std::vector<std::uint8_t> err = read_file(folder.file("err.txt"));
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "Trulen braucht ein Terminal: Ein- und Ausgabe muessen eines sein, keine Datei und keine Pipe.\n");
    std::vector<std::uint8_t> out = read_file(folder.file("out.txt"));
    EXPECT_EQ(std::string(out.begin(), out.end()), "Runtime error 152 at 0010:0001.\r\n");
}

}  // namespace
}  // namespace trulen::e2e
