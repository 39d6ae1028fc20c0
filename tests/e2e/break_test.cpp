// A break from outside ends the game at once, with status 255 and no
// message, wherever it waits; the terminal comes back as it was found.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "e2e_fixtures.h"

namespace trulen::e2e {
namespace {

enum class Phase { Title, Login, Level };

struct Break {
    int signal_number;
    Phase phase;
};

std::string name_of(const Break& b) {
    std::string name = sigabbrev_np(b.signal_number);
    switch (b.phase) {
    case Phase::Title: return name + "_DuringTitle";
    case Phase::Login: return name + "_DuringLogin";
    case Phase::Level: return name + "_DuringLevel";
    }
    return name;
}

void PrintTo(const Break& b, std::ostream* out) { *out << name_of(b); }

class BreakSignal : public ::testing::TestWithParam<Break> {};

TEST_P(BreakSignal, EndsWithStatus255AndGivesTheTerminalBack) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    SessionOptions options = game_in(folder);
    options.adjust_settings = unusual_settings;
    PtySession game(options);
    ASSERT_TRUE(shows_text_at(game, 4, 13, "Das sind Sie -> @ !"));
    // Raw while the game screen is up: otherwise there would be nothing to give back.
    EXPECT_FALSE(line_settings_difference(game.settings_before(), game.settings_now()).empty());
    if (GetParam().phase != Phase::Title) {
        ASSERT_TRUE(pass_title_and_demo(game));
    }
    if (GetParam().phase == Phase::Level) {
        ASSERT_TRUE(log_in_new_player(game, "Berta", "4711"));
    }

    game.signal(GetParam().signal_number);
    ASSERT_TRUE(ends_with_status(game, 255));
    EXPECT_TRUE(terminal_given_back(game));
    // The normal screen was empty before the start and has no message now.
    for (int row = 1; row <= game.rows(); ++row) EXPECT_EQ(game.row_text(row), "") << game.dump();
}

INSTANTIATE_TEST_SUITE_P(Signals, BreakSignal,
                         ::testing::Values(Break{SIGTERM, Phase::Title}, Break{SIGINT, Phase::Title},
                                           Break{SIGHUP, Phase::Title}, Break{SIGQUIT, Phase::Title},
                                           Break{SIGINT, Phase::Login}, Break{SIGTERM, Phase::Level}),
                         [](const ::testing::TestParamInfo<Break>& test) { return name_of(test.param); });

// The terminal itself goes away while the game waits for a key: it ends
// with status 255 instead of waiting for ever or spinning.
TEST(HangUp, TerminalGoneDuringAKeyWaitEndsWithStatus255) {
    TempFolder folder;
    write_file(folder.file("trulen.dat"), fixture_level_file());
    PtySession game(game_in(folder));
    ASSERT_TRUE(pass_title_and_demo(game));
    game.hang_up();
    std::optional<ExitStatus> end = game.wait_exit();
    ASSERT_TRUE(end.has_value()) << "still running after the hang-up";
    EXPECT_TRUE(end->exited_with(255)) << end->describe();
}

}  // namespace
}  // namespace trulen::e2e
