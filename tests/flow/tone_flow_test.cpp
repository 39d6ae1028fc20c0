// Which tone device a terminal gets, and the sound output's stream as a
// device would receive it (through a pipe standing in for the device). The
// solved signal's tones on the clock are in the play flow tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/tone.h"
#include "fixtures.h"
#include "scripted_device.h"

namespace trulen {
namespace {

using testing::Pipe;
using testing::ScriptedDevice;
using testing::TempFolder;

// ---- Which tone device a terminal gets ------------------------------------------

// The sound library's configuration for this process, written into `folder`:
// read at its first use, and each test runs in a process of its own.
void use_sound_configuration(const std::string& folder, const std::string& text) {
    std::string path = folder + "/sound.conf";
    std::ofstream out(path, std::ios::trunc);
    out << text;
    out.close();
    ASSERT_TRUE(out) << "cannot write " << path;
    ASSERT_EQ(::setenv("ALSA_CONFIG_PATH", path.c_str(), 1), 0);
}

// No sound device: a default output that names a card no machine has.
constexpr const char* no_sound_device = "pcm.!default { type hw card 31 }\n";

// Standard error caught in a file for as long as it lives.
class StderrCatcher {
public:
    StderrCatcher() {
        file_ = std::tmpfile();
        saved_ = ::dup(2);
        if (file_ != nullptr && saved_ >= 0) ::dup2(::fileno(file_), 2);
    }
    ~StderrCatcher() {
        release();
        if (file_ != nullptr) std::fclose(file_);
    }
    std::string text() {
        release();
        std::string caught;
        if (file_ == nullptr) return "(no file to catch it)";
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) caught += static_cast<char>(c);
        return caught;
    }

private:
    void release() {
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

// Waits (at most a generous while) for the output to settle on `kind`.
bool becomes(const ToneOutput& tone, ToneKind kind) {
    for (int i = 0; i < 2000 && tone.kind() != kind; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return tone.kind() == kind;
}

TEST(ToneSelection, NoConsoleAndNoSoundDeviceIsSilentAndSaysNothing) {
    TempFolder folder{TempFolder::entered};
    use_sound_configuration(folder.path(), no_sound_device);
    Pipe terminal;  // anything that is not a console
    ASSERT_TRUE(terminal.ok);
    StderrCatcher errors;
    {
        std::unique_ptr<ToneOutput> tone = make_tone_output(terminal.fd[1]);
        ASSERT_NE(tone, nullptr);
        EXPECT_NE(tone->kind(), ToneKind::ConsoleSpeaker);
        // The tone is asked for without waiting on any device; the missing
        // device is found off the game's thread and leaves the output silent.
        tone->on(300);
        EXPECT_TRUE(becomes(*tone, ToneKind::Silent));
        tone->on(400);
        tone->off();
        EXPECT_EQ(tone->kind(), ToneKind::Silent);
    }
    EXPECT_EQ(errors.text(), "");
}

TEST(ToneSelection, PseudoTerminalIsNoConsole) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const char* name = ::ptsname(master);
    ASSERT_NE(name, nullptr);
    int slave = ::open(name, O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    TempFolder folder{TempFolder::entered};
    use_sound_configuration(folder.path(), no_sound_device);
    EXPECT_NE(make_tone_output(slave)->kind(), ToneKind::ConsoleSpeaker);
    ::close(slave);
    ::close(master);
}

// A default output that swallows samples at once (a null device, as some set
// to keep a machine quiet): the writer keeps to the clock instead of filling
// a file, or burning a core, as fast as it can.
TEST(ToneSelection, ADeviceFasterThanTheClockDoesNotRunTheWriterAway) {
    TempFolder folder{TempFolder::entered};
    const std::string file = folder.path() + "/swallowed.raw";
    use_sound_configuration(folder.path(), "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" + file +
                                               "\"\n  format \"raw\"\n}\n");
    Pipe terminal;
    ASSERT_TRUE(terminal.ok);
    std::unique_ptr<ToneOutput> tone = make_tone_output(terminal.fd[1]);
    if (tone->kind() == ToneKind::Silent) GTEST_SKIP() << "built without the sound library";
    auto start = std::chrono::steady_clock::now();
    tone->on(300);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    struct stat written {};
    ASSERT_EQ(::stat(file.c_str(), &written), 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At most the time gone by, and the little the writer may run ahead.
    EXPECT_LE(static_cast<double>(written.st_size), (seconds + 0.5) * 48000 * 2);
    EXPECT_GT(written.st_size, 0);
    tone->off();
}

// ---- The sound output's stream -------------------------------------------------
// The default output is pointed at the sound library's file plugin, writing
// raw samples into a named pipe that the test reads: what a device would get.

class SoundStream : public ::testing::Test {
protected:
    void SetUp() override {
        ::alarm(120);  // a safety net: a stream that never comes fails instead of hanging
        fifo_ = folder_.path() + "/tone.fifo";
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        use_sound_configuration(folder_.path(), "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" +
                                                    fifo_ + "\"\n  format \"raw\"\n}\n");
        ASSERT_TRUE(terminal_.ok);
        tone_ = make_tone_output(terminal_.fd[1]);
        if (tone_->kind() == ToneKind::Silent) GTEST_SKIP() << "built without the sound library";
        ASSERT_EQ(tone_->kind(), ToneKind::SoundOutput);
    }
    void TearDown() override {
        tone_.reset();
        if (stream_ >= 0) ::close(stream_);
        ::alarm(0);
    }

    // The device side opens; the writer's open of the pipe waits for this.
    void open_stream() {
        if (stream_ >= 0) ::close(stream_);
        stream_ = ::open(fifo_.c_str(), O_RDONLY);
        ASSERT_GE(stream_, 0);
    }

    // Up to `frames` samples, fewer at the end of the stream.
    std::vector<std::int16_t> read_frames(std::size_t frames) {
        std::vector<std::int16_t> samples(frames);
        std::size_t bytes = 0;
        auto* raw = reinterpret_cast<char*>(samples.data());
        while (bytes < frames * 2) {
            ssize_t got = ::read(stream_, raw + bytes, frames * 2 - bytes);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            bytes += static_cast<std::size_t>(got);
        }
        samples.resize(bytes / 2);
        return samples;
    }

    std::vector<std::int16_t> read_to_end() {
        std::vector<std::int16_t> all;
        for (;;) {
            std::vector<std::int16_t> part = read_frames(4800);
            all.insert(all.end(), part.begin(), part.end());
            if (part.size() < 4800) return all;
        }
    }

    TempFolder folder_{TempFolder::entered};
    std::string fifo_;
    Pipe terminal_;
    std::unique_ptr<ToneOutput> tone_;
    int stream_ = -1;
};

// The lengths of the runs of one sign among the nonzero samples.
std::vector<int> runs_of(const std::vector<std::int16_t>& samples) {
    std::vector<int> runs;
    int length = 0;
    bool high = false;
    for (std::int16_t s : samples) {
        if (s == 0) continue;
        if (length > 0 && (s > 0) != high) {
            runs.push_back(length);
            length = 0;
        }
        high = s > 0;
        ++length;
    }
    if (length > 0) runs.push_back(length);
    return runs;
}

TEST_F(SoundStream, TheSolvedSignalsTonesReachTheDeviceWhole) {
    // The tone is asked for before the device side exists: on() returning at
    // all shows that the game's thread never waits on opening the device.
    tone_->on(300);
    open_stream();
    std::vector<std::int16_t> first = read_frames(36000);  // three quarters of a second at 300 Hz
    ASSERT_EQ(first.size(), 36000U);
    tone_->on(400);
    // What the writer had run ahead still comes at 300 Hz: the pipe's own
    // store, and the device buffer behind it.
    int pipe_bytes = ::fcntl(stream_, F_GETPIPE_SZ);
    ASSERT_GT(pipe_bytes, 0);
    const std::size_t ahead = static_cast<std::size_t>(pipe_bytes) / 2 + 24000;
    std::vector<std::int16_t> second = read_frames(36000 + ahead);
    ASSERT_EQ(second.size(), 36000U + ahead);
    tone_->off();
    std::vector<std::int16_t> tail = read_to_end();  // the device is let go after the tone
    EXPECT_LT(tail.size(), 48000U);

    std::vector<std::int16_t> stream = first;
    stream.insert(stream.end(), second.begin(), second.end());
    stream.insert(stream.end(), tail.begin(), tail.end());

    // A short lead of silence, a swell, and at the end a fade to silence.
    std::size_t first_loud = 0;
    while (first_loud < stream.size() && stream[first_loud] == 0) ++first_loud;
    EXPECT_LT(first_loud, 24000U);
    ASSERT_LT(first_loud, 48000U);
    EXPECT_LT(std::abs(stream[first_loud]), 100);
    EXPECT_EQ(stream.back(), 0);
    std::size_t last_loud = stream.size();
    while (last_loud > 0 && stream[last_loud - 1] == 0) --last_loud;

    // Between swell and fade: full height, no dropout, and half cycles of
    // 80 samples (300 Hz), then of 60 (400 Hz), with the one run that spans
    // the change between the two.
    std::vector<std::int16_t> settled(stream.begin() + static_cast<long>(first_loud) + 400,
                                      stream.begin() + static_cast<long>(last_loud) - 400);
    int heights_off = 0;
    for (std::int16_t s : settled) heights_off += std::abs(s) != 5000 ? 1 : 0;
    EXPECT_EQ(heights_off, 0);
    std::vector<int> runs = runs_of(settled);
    ASSERT_GT(runs.size(), 4U);
    runs.erase(runs.begin());
    runs.pop_back();
    std::size_t i = 0;
    while (i < runs.size() && runs[i] == 80) ++i;
    EXPECT_GE(i, 350U);  // at least the three quarters of a second at 300 Hz
    ASSERT_LT(i, runs.size());
    if (runs[i] != 60) {
        EXPECT_GT(runs[i], 60);
        EXPECT_LT(runs[i], 80);
        ++i;
    }
    std::size_t at_400 = i;
    while (i < runs.size() && runs[i] == 60) ++i;
    EXPECT_EQ(i, runs.size()) << "a half cycle of " << (i < runs.size() ? runs[i] : 0) << " samples";
    EXPECT_GE(i - at_400, 500U);  // 400 Hz until switched off
}

TEST_F(SoundStream, EachToneOpensTheDeviceAnew) {
    for (std::uint16_t hertz : {std::uint16_t{300}, std::uint16_t{400}}) {
        tone_->on(hertz);
        open_stream();
        std::vector<std::int16_t> samples = read_frames(9600);
        ASSERT_EQ(samples.size(), 9600U);
        tone_->off();
        read_to_end();
        std::vector<std::int16_t> settled(samples.begin() + 400, samples.end());
        std::vector<int> runs = runs_of(settled);
        runs.erase(runs.begin());
        runs.pop_back();
        for (int run : runs) ASSERT_EQ(run, 24000 / hertz) << hertz;
    }
}

TEST_F(SoundStream, EmergencyOffSilencesTheStreamUntilTheNextTone) {
    tone_->on(300);
    open_stream();
    ASSERT_EQ(read_frames(4800).size(), 4800U);
    tone_emergency_off();  // as from the stop signal's handler: no off() follows
    std::vector<std::int16_t> tail = read_to_end();
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(tail.back(), 0);
    EXPECT_LT(tail.size(), 48000U);

    tone_->on(400);  // the next tone sounds again
    open_stream();
    std::vector<std::int16_t> samples = read_frames(4800);
    ASSERT_EQ(samples.size(), 4800U);
    std::vector<int> runs = runs_of(std::vector<std::int16_t>(samples.begin() + 400, samples.end()));
    runs.erase(runs.begin());
    runs.pop_back();
    for (int run : runs) ASSERT_EQ(run, 60);
    tone_->off();
    read_to_end();
}

}  // namespace
}  // namespace trulen
