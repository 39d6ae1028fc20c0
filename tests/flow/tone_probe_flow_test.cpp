// A machine with no sign of any sound output gets silence without the sound
// library ever being started; any sign of one, and the library is asked.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "console/tone.h"
#include "fixtures.h"

namespace trulen {
namespace {

using testing::Pipe;
using testing::TempFolder;

constexpr const char* null_output = "pcm.!default { type null }\n";

int thread_count() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// Nothing in the environment points at a sound output; HOME is `home`.
void clear_sound_environment(const std::string& home) {
    for (const char* name : {"ALSA_CONFIG_PATH", "ALSA_CARD", "ALSA_PCM_CARD", "ALSA_PCM_NAME", "PULSE_SERVER",
                             "PIPEWIRE_REMOTE", "JACK_DEFAULT_SERVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME",
                             "XDG_RUNTIME_DIR"})
        ASSERT_EQ(::unsetenv(name), 0) << name;
    ASSERT_EQ(::setenv("HOME", home.c_str(), 1), 0);
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    out.close();
    ASSERT_TRUE(out) << "cannot write " << path;
}

TEST(ToneProbe, NoSignOfSoundIsSilentAtOnceAndStartsNothing) {
    for (const char* path : {"/dev/snd", "/etc/asound.conf", "/usr/etc/asound.conf", "/run/pulse/native",
                             "/var/run/pulse/native"})
        if (::access(path, F_OK) == 0) GTEST_SKIP() << "this machine has " << path;
    TempFolder folder;
    clear_sound_environment(folder.path());
    Pipe terminal;  // no console
    ASSERT_TRUE(terminal.ok);
    int threads_before = thread_count();
    std::unique_ptr<ToneOutput> tone = make_tone_output(terminal.fd[1]);
    EXPECT_EQ(tone->kind(), ToneKind::Silent);
    tone->on(300);
    EXPECT_EQ(tone->kind(), ToneKind::Silent);
    EXPECT_EQ(thread_count(), threads_before);  // no writer, no sound library at work
    tone->off();
}

// A sound configuration of the user's own is a sign: the output is a sound
// output (the null device opens anywhere), not silence.
TEST(ToneProbe, TheUsersSoundConfigurationIsASign) {
    struct Case {
        const char* name;
        const char* file;  // below the temporary HOME
        bool config_home;  // XDG_CONFIG_HOME set to HOME/xdg
    };
    const Case cases[] = {
        {"asoundrc", ".asoundrc", false},
        {"config folder", ".config/alsa/asoundrc", false},
        {"XDG_CONFIG_HOME", "xdg/alsa/asoundrc", true},
    };
    Pipe terminal;
    ASSERT_TRUE(terminal.ok);
    {
        // The control: a configuration named in the environment is always a sign.
        TempFolder folder;
        clear_sound_environment(folder.path());
        write_text(folder.path() + "/sound.conf", null_output);
        ASSERT_EQ(::setenv("ALSA_CONFIG_PATH", (folder.path() + "/sound.conf").c_str(), 1), 0);
        if (make_tone_output(terminal.fd[1])->kind() == ToneKind::Silent) GTEST_SKIP() << "built without the sound library";
    }
    for (const Case& c : cases) {
        TempFolder folder;
        clear_sound_environment(folder.path());
        for (const char* sub : {"/.config", "/.config/alsa", "/xdg", "/xdg/alsa"})
            ASSERT_EQ(::mkdir((folder.path() + sub).c_str(), 0700), 0) << sub;
        if (c.config_home) {
            ASSERT_EQ(::setenv("XDG_CONFIG_HOME", (folder.path() + "/xdg").c_str(), 1), 0);
        }
        write_text(folder.path() + "/" + c.file, null_output);
        EXPECT_EQ(make_tone_output(terminal.fd[1])->kind(), ToneKind::SoundOutput) << c.name;
    }
}

}  // namespace
}  // namespace trulen
