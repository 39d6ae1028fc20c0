// The level file the game ships with, once it is in the source tree: the
// demo plays one of its levels, and level 1 comes up for a new player.
#include <gtest/gtest.h>

#include "e2e_fixtures.h"

namespace trulen::e2e {
namespace {

const std::string shipped_level_file = std::string(TRULEN_SOURCE_DIR) + "/data/trulen.dat";

TEST(ShippedLevelFile, DemoAndFirstLevelCome) {
    if (!file_exists(shipped_level_file)) GTEST_SKIP() << "no " << shipped_level_file << " yet";
    TempFolder folder;
    std::vector<std::uint8_t> levels = read_file(shipped_level_file);
    ASSERT_EQ(levels.size(), level_record_size * level_count);
    write_file(folder.file("trulen.dat"), levels);
    PtySession game(game_in(folder));
    ASSERT_TRUE(pass_title_and_demo(game));
    ASSERT_TRUE(log_in_new_player(game, "Dora", "2580"));
    bool player_shown = false;
    for (int row = 1; row <= 16; ++row)
        for (int column = 1; column <= 19; ++column) player_shown |= game.cell(column, row) == U'@';
    EXPECT_TRUE(player_shown) << game.dump();
    ASSERT_TRUE(leave_level_and_end(game));
    EXPECT_TRUE(terminal_given_back(game));
}

}  // namespace
}  // namespace trulen::e2e
