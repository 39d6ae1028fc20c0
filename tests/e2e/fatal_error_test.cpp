// A fatal error: the report is shown through the game
// screen and once more on the normal screen, where it stays readable after the
// end; the terminal comes back as it was, and the damaged file stays as it was.
#include <gtest/gtest.h>

#include "e2e_fixtures.h"

namespace trulen::e2e {
namespace {

TEST(FatalError, PlayerFileOfAPartRecordReportsErrorHundred) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    std::vector<std::uint8_t> damaged(128 + 50, 'x');
    write_file(folder.file("spieler.dat"), damaged);
    SessionOptions options = game_in(folder);
    options.adjust_settings = unusual_settings;
    PtySession game(options);
    // Found at start: no title first.
    ASSERT_TRUE(ends_with_status(game, 100));
    EXPECT_TRUE(terminal_given_back(game));
    EXPECT_EQ(game.all_bytes().find("Das sind Sie"), std::string::npos) << "the title was shown";
    const std::string report = "Runtime error 100 at 0040:0023.";
    const std::string path = folder.file("spieler.dat");
    EXPECT_TRUE(tells_then_reports(game,
                                   "Die Spielerdatei " + path +
                                       " ist beschaedigt: sie ist 178 Bytes lang, also keine ganze Zahl von "
                                       "Datensaetzen zu 128 Bytes, und haelt 1 ganzen Datensatz; der Befehl "
                                       "truncate -s 128 " +
                                       path + " behaelt ihn.",
                                   report));
    EXPECT_EQ(read_file(folder.file("spieler.dat")), damaged);

    // The same report on the game screen, as it stood before the terminal was
    // given back: written at the cursor, so it may wrap at the 40th column.
    const std::string& bytes = game.all_bytes();
    std::size_t leave = bytes.rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    std::string game_screen;
    for (std::string row : replay_screen(std::string_view(bytes).substr(0, leave), 80, 24, true)) {
        std::size_t width = 0;  // in characters, the walls being three bytes each
        for (char c : row) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        game_screen += row + std::string(width < 40 ? 40 - width : 0, ' ');
    }
    EXPECT_NE(game_screen.find(report), std::string::npos) << game_screen;
}

}  // namespace
}  // namespace trulen::e2e
