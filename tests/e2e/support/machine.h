// What the tests of the machine's player file need of the machine itself:
// ordinary users made for the test, the one machine-wide player file, and a
// lock that keeps test runs from meeting there. All of it needs root; each
// piece answers why it cannot be had instead of failing.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace trulen::e2e {

// Held while a test uses anything of the machine's (its player file, its
// users, its package database): two test runs at once wait for each other.
class MachineLock {
public:
    MachineLock();
    ~MachineLock();
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

private:
    int fd_ = -1;
};

// Ordinary users made with useradd, each with a home in `homes` of their own
// and a group of their own; removed with userdel at the end. Users of these
// names left behind by a test run that was killed are removed first.
class MadeUsers {
public:
    MadeUsers(const std::vector<std::string>& names, const std::string& homes);
    ~MadeUsers();
    MadeUsers(const MadeUsers&) = delete;
    MadeUsers& operator=(const MadeUsers&) = delete;

    // Empty when all were made, else why not.
    const std::string& failure() const { return failure_; }
    uid_t uid(std::size_t i) const { return uids_[i]; }
    gid_t gid(std::size_t i) const { return gids_[i]; }
    const std::string& home(std::size_t i) const { return homes_[i]; }

private:
    std::vector<std::string> names_;
    std::vector<uid_t> uids_;
    std::vector<gid_t> gids_;
    std::vector<std::string> homes_;
    std::string failure_;
};

// The machine's player file, as an install by root makes it: /var/games/trulen
// 0755 root:games and spieler.dat in it 0660 root:games, empty. Made only
// where none is there (an installed game's file is never touched: `failure`
// says so), and removed at the end with every folder made for it.
class MachinePlayerFile {
public:
    explicit MachinePlayerFile(const std::string& path);
    ~MachinePlayerFile();
    MachinePlayerFile(const MachinePlayerFile&) = delete;
    MachinePlayerFile& operator=(const MachinePlayerFile&) = delete;

    const std::string& failure() const { return failure_; }

private:
    std::string path_;
    std::vector<std::string> made_folders_;
    bool made_file_ = false;
    std::string failure_;
};

// The gid of group games, or -1 when the machine has none.
gid_t games_group();

// Runs `command` by the shell; answers its exit status.
int shell(const std::string& command);

}  // namespace trulen::e2e
