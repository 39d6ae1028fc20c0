// The tone device: the Linux console's own speaker where the game runs on a
// console, else a square wave on the default sound output, else silence.
#include "console/tone.h"

#include <linux/input-event-codes.h>
#include <linux/kd.h>
#include <sys/ioctl.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/link.h"

#ifdef TRULEN_HAVE_ALSA
#include <alsa/asoundlib.h>
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "console/square_wave.h"
#endif

namespace trulen {
namespace {

// What the signal handlers reach: the console whose speaker may be sounding
// (-1: none), and the request to the sound output to fall silent at once.
volatile std::sig_atomic_t speaker_fd = -1;
std::atomic<bool> hushed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The timer's input clock; the speaker's tone is this divided by its divisor.
constexpr unsigned long timer_clock = 1193180;
// The timer's divisor register takes sixteen bits.
constexpr unsigned long divisor_mask = 0xFFFF;

class SilentTone final : public ToneOutput {
public:
    void on(std::uint16_t) override {}
    void off() override {}
    ToneKind kind() const override { return ToneKind::Silent; }
};

// ---- The console's speaker ---------------------------------------------------
// KIOCSOUND sounds until changed; KDMKTONE would need a length, and a length of
// 0 switches the tone off instead of holding it.

class ConsoleSpeaker final : public ToneOutput {
public:
    explicit ConsoleSpeaker(int fd) : fd_(fd) { speaker_fd = fd; }
    ~ConsoleSpeaker() override {
        off();
        speaker_fd = -1;
    }
    void on(std::uint16_t hertz) override {
        // Only the low 16 bits of the divisor reach the timer, as on the PC.
        sound(hertz == 0 ? 0 : (timer_clock / hertz) & divisor_mask);
    }
    void off() override { sound(0); }
    ToneKind kind() const override { return refused_ ? ToneKind::Silent : ToneKind::ConsoleSpeaker; }

private:
    void sound(unsigned long divisor) {
        if (refused_) return;
        // A console that stops taking tones (its terminal taken away) is not
        // asked again, and not worth a report.
        if (::ioctl(fd_, KIOCSOUND, divisor) != 0) {
            refused_ = true;
            speaker_fd = -1;
        }
    }
    int fd_;
    bool refused_ = false;
};

// The console sounds through the input layer's speaker driver (the PC
// speaker, or a sound card's beep line); without one loaded the ioctl is taken
// and nothing is heard. A machine that does not tell counts as having one.
bool speaker_driver_present() {
    std::FILE* devices = std::fopen("/proc/bus/input/devices", "re");
    if (devices == nullptr) return true;
    bool found = false;
    char line[256];
    while (!found && std::fgets(line, sizeof line, devices) != nullptr) {
        if (std::strncmp(line, "B: SND=", 7) != 0) continue;
        unsigned long bits = std::strtoul(line + 7, nullptr, 16);
        found = (bits & (1UL << SND_TONE)) != 0;
    }
    bool unreadable = std::ferror(devices) != 0;
    std::fclose(devices);  // read only: nothing to lose on close
    return found || unreadable;
}

bool console_takes_tones(int fd) {
    char keyboard_type = 0;
    if (::ioctl(fd, KDGKBTYPE, &keyboard_type) != 0) return false;  // not a console
    // Switching the speaker off needs the same right as sounding it: the
    // console must be the program's own terminal, or the program privileged.
    return ::ioctl(fd, KIOCSOUND, 0UL) == 0 && speaker_driver_present();
}

#ifdef TRULEN_HAVE_ALSA
// ---- The sound output ----------------------------------------------------------
// A writer thread feeds the device while a tone sounds and sleeps on a
// condition while none does; the game only sets the frequency it wants and
// never waits for the device, not even for opening it. The device is opened
// for each tone and closed after it, so that it is not held while the game
// stands in its menus.

constexpr std::uint32_t sample_rate = 48000;
constexpr std::int16_t wave_height = 5000;                // about -16 dB of full scale: moderate
constexpr std::uint32_t ramp_frames = sample_rate / 250;  // 4 ms swell and fade against clicks
constexpr unsigned latency_us = 50000;                    // how far the writer runs ahead
constexpr auto writer_grace = std::chrono::milliseconds(500);

void ignore_sound_error(const char*, int, const char*, int, const char*, ...) {}

// The sound library is loaded only once a sound output is chosen, never at the
// program's start: a program installed setgid has given its group up by
// then, so neither the library nor anything its configuration (in the
// player's home) loads ever runs with the group; and a game that can sound
// nowhere never maps it at all.
struct SoundLibrary {
    decltype(&::snd_pcm_open) pcm_open = nullptr;
    decltype(&::snd_pcm_nonblock) pcm_nonblock = nullptr;
    decltype(&::snd_pcm_set_params) pcm_set_params = nullptr;
    decltype(&::snd_pcm_get_params) pcm_get_params = nullptr;
    decltype(&::snd_pcm_writei) pcm_writei = nullptr;
    decltype(&::snd_pcm_recover) pcm_recover = nullptr;
    decltype(&::snd_pcm_drain) pcm_drain = nullptr;
    decltype(&::snd_pcm_close) pcm_close = nullptr;
    decltype(&::snd_lib_error_set_handler) lib_error_set_handler = nullptr;
};

// Filled once, on the game's thread, before any writer thread starts.
SoundLibrary sound;

template <typename Function>
bool find_function(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// Whether the library could be loaded, with every function the tones need.
bool load_sound_library() {
    static const bool loaded = [] {
        void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return false;
        SoundLibrary found;
        bool complete = find_function(library, "snd_pcm_open", found.pcm_open) &&
                        find_function(library, "snd_pcm_nonblock", found.pcm_nonblock) &&
                        find_function(library, "snd_pcm_set_params", found.pcm_set_params) &&
                        find_function(library, "snd_pcm_get_params", found.pcm_get_params) &&
                        find_function(library, "snd_pcm_writei", found.pcm_writei) &&
                        find_function(library, "snd_pcm_recover", found.pcm_recover) &&
                        find_function(library, "snd_pcm_drain", found.pcm_drain) &&
                        find_function(library, "snd_pcm_close", found.pcm_close) &&
                        find_function(library, "snd_lib_error_set_handler", found.lib_error_set_handler);
        // Kept loaded for the rest of the run either way: its threads may outlive any use.
        if (complete) sound = found;
        return complete;
    }();
    return loaded;
}

struct WriterState {
    std::mutex mutex;
    std::condition_variable wake;      // a tone wanted, or the end
    std::condition_variable finished;  // the writer has ended
    std::uint16_t hertz = 0;           // the tone the game wants, 0 for none
    bool quit = false;
    bool failed = false;  // no sound output to be had: silent for good
    bool done = false;
};

// `lead_frames` is how much the device holds before it starts to play.
snd_pcm_t* open_output(std::vector<std::int16_t>& block, snd_pcm_uframes_t& lead_frames) {
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking, so that a device another program holds is an
    // answer and not a wait; writing then blocks, in the writer alone.
    if (sound.pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
    if (sound.pcm_nonblock(pcm, 0) < 0 || sound.pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                                                               1, sample_rate, 1, latency_us) < 0) {
        sound.pcm_close(pcm);
        return nullptr;
    }
    snd_pcm_uframes_t buffer_frames = 0, period_frames = 0;
    if (sound.pcm_get_params(pcm, &buffer_frames, &period_frames) < 0 || period_frames == 0)
        period_frames = sample_rate / 100;
    block.resize(std::clamp<snd_pcm_uframes_t>(period_frames, 64, 4096));
    lead_frames = std::min<snd_pcm_uframes_t>(buffer_frames, sample_rate / 2);
    return pcm;
}

// False when the device has failed beyond what a restart mends.
bool write_block(snd_pcm_t* pcm, const std::vector<std::int16_t>& block) {
    const std::int16_t* samples = block.data();
    auto left = static_cast<snd_pcm_uframes_t>(block.size());
    while (left > 0) {
        snd_pcm_sframes_t written = sound.pcm_writei(pcm, samples, left);
        if (written < 0) {
            // An underrun (the machine busy) or a suspend: restart and go on.
            if (sound.pcm_recover(pcm, static_cast<int>(written), 1) < 0) return false;
            continue;
        }
        samples += written;
        left -= static_cast<snd_pcm_uframes_t>(written);
    }
    return true;
}

void close_output(snd_pcm_t*& pcm, bool drain) {
    if (drain) sound.pcm_drain(pcm);  // the fade plays out; its failure leaves nothing to mend
    sound.pcm_close(pcm);
    pcm = nullptr;
}

// A device that takes samples faster than it plays them (a null device set
// as the default output, say) must not turn the writer into a busy loop: the
// writer never runs more than a little ahead of the clock.
class Pacer {
public:
    void start() {
        start_ = std::chrono::steady_clock::now();
        fed_ = 0;
    }
    void fed(std::size_t frames) {
        fed_ += frames;
        auto due = start_ + std::chrono::microseconds(fed_ * 1000000 / sample_rate);
        if (due - std::chrono::steady_clock::now() > max_ahead) std::this_thread::sleep_until(due - max_ahead);
    }

private:
    static constexpr std::chrono::microseconds max_ahead{4 * latency_us};
    std::chrono::steady_clock::time_point start_{};
    std::uint64_t fed_ = 0;
};

void run_writer(std::shared_ptr<WriterState> state) {
    SquareWave wave(sample_rate, wave_height, ramp_frames);
    std::vector<std::int16_t> block;
    snd_pcm_t* pcm = nullptr;
    bool ever_opened = false;
    Pacer pacer;
    // After a failure the tone that failed is let go: waiting until it is
    // switched off keeps the writer from trying again and again.
    auto wait_for_off = [&] {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->wake.wait(lock, [&] { return state->quit || state->hertz == 0; });
    };
    for (;;) {
        std::uint16_t wanted = 0;
        bool quit = false;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            if (pcm == nullptr)
                state->wake.wait(lock, [&] { return state->quit || (state->hertz != 0 && !hushed.load()); });
            wanted = state->hertz;
            quit = state->quit;
        }
        if (quit || hushed.load()) wanted = 0;
        if (pcm == nullptr) {
            if (quit) break;
            if (wanted == 0) continue;  // hushed just now: wait for the next tone
            snd_pcm_uframes_t lead_frames = 0;
            pcm = open_output(block, lead_frames);
            if (pcm == nullptr) {
                if (!ever_opened) {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    state->failed = true;
                    break;
                }
                wait_for_off();  // busy this time: this tone stays silent, the next may sound
                continue;
            }
            ever_opened = true;
            // A change of tone is heard a full buffer after it is asked for,
            // as the writer runs a buffer ahead. The first tone waits as long
            // behind silence, so that each tone is heard as long as it is
            // asked for, the first of the solved signal too.
            std::fill(block.begin(), block.end(), std::int16_t{0});
            pacer.start();
            bool written = true;
            for (snd_pcm_uframes_t lead = 0; written && lead < lead_frames; lead += block.size()) {
                written = write_block(pcm, block);
                pacer.fed(block.size());
            }
            if (!written) {
                close_output(pcm, false);
                wait_for_off();
                continue;
            }
        }
        wave.set_frequency(wanted);
        wave.fill(block.data(), block.size());
        if (!write_block(pcm, block)) {
            close_output(pcm, false);
            wave = SquareWave(sample_rate, wave_height, ramp_frames);
            wait_for_off();
            continue;
        }
        pacer.fed(block.size());
        if (wave.silent()) close_output(pcm, true);
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    state->done = true;
    state->finished.notify_all();
}

// Whether anything on this machine could take a tone: a playback device, a
// sound server, or a sound configuration of the user's or the machine's own.
// Where there is none, the sound library is never asked: loading its
// configuration (and the plugins its hooks load to look for a sound server)
// costs a few MiB for a tone nobody can hear. Any sign at all, and it is asked.
bool sound_output_possible() {
    for (const char* name : {"ALSA_CONFIG_PATH", "ALSA_CARD", "ALSA_PCM_CARD", "ALSA_PCM_NAME", "PULSE_SERVER",
                             "PIPEWIRE_REMOTE", "JACK_DEFAULT_SERVER", "DISPLAY", "WAYLAND_DISPLAY"})
        if (std::getenv(name) != nullptr) return true;
    if (DIR* devices = ::opendir("/dev/snd")) {
        bool playback = false;
        while (dirent* entry = ::readdir(devices)) {
            std::size_t length = std::strlen(entry->d_name);
            if (std::strncmp(entry->d_name, "pcmC", 4) == 0 && length > 4 && entry->d_name[length - 1] == 'p') {
                playback = true;
                break;
            }
        }
        ::closedir(devices);  // read only: nothing to lose on close
        if (playback) return true;
    }
    auto exists = [](const std::string& path) { return ::access(path.c_str(), F_OK) == 0; };
    for (const char* path : {"/etc/asound.conf", "/usr/etc/asound.conf", "/run/pulse/native", "/var/run/pulse/native"})
        if (exists(path)) return true;
    if (const char* home = std::getenv("HOME")) {
        std::string h = home;
        // A sound server that has run for this user leaves its folder behind.
        if (exists(h + "/.asoundrc") || exists(h + "/.config/alsa/asoundrc") || exists(h + "/.config/pulse") ||
            exists(h + "/.pulse"))
            return true;
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
        if (exists(std::string(config) + "/alsa/asoundrc")) return true;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        if (exists(std::string(runtime) + "/pulse/native") || exists(std::string(runtime) + "/pipewire-0")) return true;
    }
    return false;
}

class SoundOutput final : public ToneOutput {
public:
    SoundOutput() : state_(std::make_shared<WriterState>()) {}

    ~SoundOutput() override {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->hertz = 0;
            state_->quit = true;
        }
        state_->wake.notify_all();
        if (!writer_.joinable()) return;
        bool ended = false;
        {
            std::unique_lock<std::mutex> lock(state_->mutex);
            ended = state_->finished.wait_for(lock, writer_grace, [&] { return state_->done; });
        }
        // A device that hangs must not hang the program's end: the writer
        // keeps its own share of the state and ends with the process.
        if (ended)
            writer_.join();
        else
            writer_.detach();
    }

    void on(std::uint16_t hertz) override {
        if (hertz == 0) {
            off();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            if (state_->failed) return;
            state_->hertz = hertz;
            // Under the lock, so that the writer cannot miss the wake-up
            // between looking at the hush and going to sleep.
            hushed.store(false);
        }
        state_->wake.notify_all();
        if (!writer_.joinable()) start_writer();
    }

    void off() override {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->hertz = 0;
        }
        state_->wake.notify_all();
    }

    ToneKind kind() const override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->failed ? ToneKind::Silent : ToneKind::SoundOutput;
    }

private:
    void start_writer() {
        // Every signal stays with the game's thread, whose handlers and
        // waits expect them; the writer and whatever the sound library starts
        // from it take none.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        try {
            writer_ = std::thread(run_writer, state_);
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->failed = true;
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    std::shared_ptr<WriterState> state_;
    std::thread writer_;
};
#endif

// A game played over a remote login has its player at the other end: this
// machine's speaker and sound device would sound for whoever sits here. The
// terminal's own bell still rings where the player is. TRULEN_SOUND=off and
// =on override the choice either way.
bool tones_wanted() {
    const char* choice = std::getenv("TRULEN_SOUND");
    if (choice != nullptr && std::strcmp(choice, "off") == 0) return false;
    if (choice != nullptr && std::strcmp(choice, "on") == 0) return true;
    return !remote_login();
}

}  // namespace

std::unique_ptr<ToneOutput> make_tone_output(int terminal_fd) {
    if (!tones_wanted()) return std::make_unique<SilentTone>();
    if (console_takes_tones(terminal_fd)) return std::make_unique<ConsoleSpeaker>(terminal_fd);
#ifdef TRULEN_HAVE_ALSA
    if (!sound_output_possible() || !load_sound_library()) return std::make_unique<SilentTone>();
    // The sound library reports on standard error, which is the game's screen.
    sound.lib_error_set_handler(ignore_sound_error);
    return std::make_unique<SoundOutput>();
#else
    return std::make_unique<SilentTone>();
#endif
}

void tone_emergency_off() noexcept {
    int fd = speaker_fd;
    if (fd >= 0) ::ioctl(fd, KIOCSOUND, 0UL);  // nothing more a signal handler could do on failure
    hushed.store(true);
}

}  // namespace trulen
