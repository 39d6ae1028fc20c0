// A plugin for the sound library that does nothing but tell, once it is
// loaded, with which group ids: a sound configuration in a player's home may
// load any library, and none may be loaded with the game's group.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

__attribute__((constructor)) void tell_ids() {
    const char* home = std::getenv("HOME");
    if (home == nullptr) return;
    gid_t real = 0, effective = 0, saved = 0;
    if (::getresgid(&real, &effective, &saved) != 0) return;
    char line[96];
    int length = std::snprintf(line, sizeof line, "%u %u %u\n", static_cast<unsigned>(real),
                               static_cast<unsigned>(effective), static_cast<unsigned>(saved));
    int fd = ::open((std::string(home) + "/sound-probe").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] ssize_t written = ::write(fd, line, static_cast<std::size_t>(length));
    ::close(fd);
}

}  // namespace
