// A machine with no sign of any sound output gets silence without the sound
// library ever being started; any sign of one, and the library is asked. A
// remote login gets silence unless the player asks for the tones.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
                             "XDG_RUNTIME_DIR", "SSH_CONNECTION", "SSH_TTY", "TRULEN_SOUND"})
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
    for (const char* path :
         {"/dev/snd", "/etc/asound.conf", "/usr/etc/asound.conf", "/run/pulse/native", "/var/run/pulse/native"})
        if (::access(path, F_OK) == 0) GTEST_SKIP() << "this machine has " << path;
    TempFolder folder{TempFolder::entered};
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
        TempFolder folder{TempFolder::entered};
        clear_sound_environment(folder.path());
        write_text(folder.path() + "/sound.conf", null_output);
        ASSERT_EQ(::setenv("ALSA_CONFIG_PATH", (folder.path() + "/sound.conf").c_str(), 1), 0);
        if (make_tone_output(terminal.fd[1])->kind() == ToneKind::Silent)
            GTEST_SKIP() << "built without the sound library";
    }
    for (const Case& c : cases) {
        TempFolder folder{TempFolder::entered};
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

// Over a remote login the player is not at this machine: no tone sounds here
// (the sound library is not even started) unless TRULEN_SOUND=on asks for it;
// TRULEN_SOUND=off silences the tones anywhere.
TEST(ToneProbe, ARemoteLoginIsSilentUnlessTheTonesAreAskedFor) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> environment;
        ToneKind kind;
    };
    const Case cases[] = {
        {"at the machine", {}, ToneKind::SoundOutput},
        {"SSH_CONNECTION", {{"SSH_CONNECTION", "192.0.2.7 50022 192.0.2.1 22"}}, ToneKind::Silent},
        {"SSH_TTY", {{"SSH_TTY", "/dev/pts/3"}}, ToneKind::Silent},
        {"both", {{"SSH_CONNECTION", "192.0.2.7 50022 192.0.2.1 22"}, {"SSH_TTY", "/dev/pts/3"}}, ToneKind::Silent},
        {"an empty SSH_TTY", {{"SSH_TTY", ""}}, ToneKind::SoundOutput},
        {"asked for over ssh",
         {{"SSH_CONNECTION", "192.0.2.7 50022 192.0.2.1 22"}, {"TRULEN_SOUND", "on"}},
         ToneKind::SoundOutput},
        {"asked for at the machine", {{"TRULEN_SOUND", "on"}}, ToneKind::SoundOutput},
        {"switched off at the machine", {{"TRULEN_SOUND", "off"}}, ToneKind::Silent},
        {"switched off over ssh", {{"SSH_TTY", "/dev/pts/3"}, {"TRULEN_SOUND", "off"}}, ToneKind::Silent},
        {"an unknown choice keeps the rule", {{"SSH_TTY", "/dev/pts/3"}, {"TRULEN_SOUND", "yes"}}, ToneKind::Silent},
    };
    Pipe terminal;
    ASSERT_TRUE(terminal.ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder{TempFolder::entered};
        clear_sound_environment(folder.path());
        // A sound output that opens anywhere: the null device.
        write_text(folder.path() + "/sound.conf", null_output);
        ASSERT_EQ(::setenv("ALSA_CONFIG_PATH", (folder.path() + "/sound.conf").c_str(), 1), 0);
        for (const auto& [name, value] : c.environment) ASSERT_EQ(::setenv(name, value, 1), 0);
        int threads_before = thread_count();
        std::unique_ptr<ToneOutput> tone = make_tone_output(terminal.fd[1]);
        if (std::string(c.name) == "at the machine" && tone->kind() == ToneKind::Silent)
            GTEST_SKIP() << "built without the sound library";
        EXPECT_EQ(tone->kind(), c.kind);
        if (c.kind == ToneKind::Silent) {
            tone->on(300);
            EXPECT_EQ(thread_count(), threads_before);
            tone->off();
        }
    }
}

}  // namespace
}  // namespace trulen
