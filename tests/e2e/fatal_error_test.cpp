// A fatal error in the middle of a run: the report is shown through the game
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
    ASSERT_TRUE(shows_text_at(game, 4, 13, "Das sind Sie -> @ !"));
    game.send(" ");
    ASSERT_TRUE(ends_with_status(game, 100));
    EXPECT_TRUE(terminal_given_back(game));
    EXPECT_EQ(game.row_text(1).rfind("Runtime error 100 at ", 0), 0u) << game.dump();
    EXPECT_EQ(read_file(folder.file("spieler.dat")), damaged);
}

}  // namespace
}  // namespace trulen::e2e
