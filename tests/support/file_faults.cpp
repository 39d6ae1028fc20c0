// The ways the file-fault tests spoil a file or a folder for the game.
#include "file_faults.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

namespace trulen::testing {

// Puts a file, the calling process or a folder into a state in which the game's file calls fail.
// Giving up root and mounting a folder read-only change the calling process itself, and nothing
// here undoes them.
void make_socket(const char* name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

bool become_nobody() {
    if (::geteuid() != 0) return true;
    // The user goes last, since after setuid the process may no longer change its groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

bool mount_folder_read_only(const std::string& folder) {
    const char* path = folder.c_str();
    // The mount tree becomes private first, so that the bind mount does not spread to the machine.
    // Read-only takes a second mount call, because the first bind ignores that flag.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(path, path, nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, path, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0 && ::chdir(path) == 0;
}

}  // namespace trulen::testing
