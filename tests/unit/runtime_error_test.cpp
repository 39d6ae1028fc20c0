// The run-time error report: error numbers from errno, the report's text,
// and the way out it takes.
#include "console/runtime_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "console/console.h"
#include "scripted_device.h"

namespace trulen {
namespace {

TEST(RuntimeError, ErrnoMapsOntoTheDosNumbers) {
    struct Case {
        const char* name;
        int errno_value;
        int number;
    } cases[] = {
        {"ENOENT", ENOENT, 2},   {"ENOTDIR", ENOTDIR, 3}, {"ENAMETOOLONG", ENAMETOOLONG, 3},
        {"EMFILE", EMFILE, 4},   {"ENFILE", ENFILE, 4},   {"EACCES", EACCES, 5},
        {"EPERM", EPERM, 5},     {"EROFS", EROFS, 5},     {"EISDIR", EISDIR, 5},
        {"EEXIST", EEXIST, 5},   {"EBADF", EBADF, 6},     {"EINVAL", EINVAL, 1},
        {"ENOSPC", ENOSPC, 101}, {"EFBIG", EFBIG, 101},   {"E2BIG", E2BIG, 162},
        {"ECHILD", ECHILD, 162}, {"EDOM", EDOM, 162},     {"ENOEXEC", ENOEXEC, 162},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_error_from_errno(c.errno_value), c.number) << c.name;
}

// Device failures are numbered from 150 up, and every number is an exit status.
TEST(RuntimeError, DeviceFailuresAreFrom150Up) {
    for (int e : {EIO, ENXIO, ENODEV}) {
        int number = dos_error_from_errno(e);
        EXPECT_GE(number, 150) << e;
        EXPECT_LE(number, 255) << e;
    }
}

TEST(RuntimeError, ReportFormat) {
    struct Case {
        int number;
        Place place;
        const char* text;
    } cases[] = {
        {2, {0x0011, 0x0003}, "Runtime error 002 at 0011:0003."},
        {5, {0x0040, 0x0015}, "Runtime error 005 at 0040:0015."},
        {100, {0x0020, 0x0002}, "Runtime error 100 at 0020:0002."},
        {162, {0x0000, 0x0000}, "Runtime error 162 at 0000:0000."},
        {1, {0xABCD, 0x00EF}, "Runtime error 001 at ABCD:00EF."},
        {255, {0xFFFF, 0xFFFF}, "Runtime error 255 at FFFF:FFFF."},
    };
    for (const Case& c : cases) {
        char out[40];
        format_report(out, c.number, c.place);
        EXPECT_STREQ(out, c.text);
    }
}

// The report goes through the screen at the cursor with a line break, the
// terminal is given back with the sentence and the report, and the error
// number is the status. The sentence is for the normal screen alone.
TEST(RuntimeError, ReportsThroughTheScreenAndEndsWithTheNumber) {
    reset_console();
    testing::ScriptedDevice device;
    set_console_device(&device);
    set_video_mode(1);
    goto_xy(1, 25);
    int status = -1;
    try {
        runtime_error(101, Place{0x0040, 0x0012},
                      "Trulen kann nicht in /tmp/spieler.dat schreiben: das Laufwerk ist voll.");
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 101);
    // Written on row 25, then the line break scrolled the screen up by one.
    EXPECT_EQ(testing::screen_line(24), "Runtime error 101 at 0040:0012.");
    EXPECT_EQ(testing::screen_line(25), "");
    EXPECT_EQ(screen().cursor_column(), 0);
    ASSERT_EQ(device.reports.size(), 1u);
    EXPECT_EQ(device.reports[0], "Runtime error 101 at 0040:0012.");
    ASSERT_EQ(device.sentences.size(), 1u);
    EXPECT_EQ(device.sentences[0], "Trulen kann nicht in /tmp/spieler.dat schreiben: das Laufwerk ist voll.");
    EXPECT_EQ(testing::screen_picture().find("Laufwerk"), std::string::npos);
    EXPECT_FALSE(device.game_screen_active());
    set_console_device(nullptr);
}

}  // namespace
}  // namespace trulen
