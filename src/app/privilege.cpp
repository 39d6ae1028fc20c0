// Opening the machine's player file with the program's group, and giving the
// group up for good.
//
// Installed for the whole machine, the game program is setgid games and the
// player file /var/games/trulen/spieler.dat is 0660 root:games: only the game
// itself may write it, and only through the records it writes. The group is
// worth nothing to the player as long as the program never lets it reach
// anything the player chooses, so it is used for exactly one open of exactly
// one compiled-in name and then given up: the environment, the arguments,
// the locale, the terminal and the sound library (whose configuration in the
// player's home may load plugins) are all met without it.
#include "app/privilege.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/startup.h"
#include "console/files.h"
#include "players/player_file.h"

namespace trulen {

const char* const machine_player_file_name = TRULEN_MACHINE_PLAYER_FILE;

namespace {

// Started setuid or setgid: ids or a secure start (file capabilities) that
// the player did not have in the shell.
bool started_privileged() {
    uid_t ruid = 0, euid = 0, suid = 0;
    gid_t rgid = 0, egid = 0, sgid = 0;
    if (::getresuid(&ruid, &euid, &suid) != 0 || ::getresgid(&rgid, &egid, &sgid) != 0) return true;
    return ruid != euid || ruid != suid || rgid != egid || rgid != sgid || ::getauxval(AT_SECURE) != 0;
}

// A player may start the program with standard output closed, so that the
// next open lands on descriptor 1 and the screen is written into the player
// file. Each of the three is put on /dev/null first where it is missing.
bool standard_streams_open() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0) continue;
        if (errno != EBADF) return false;
        int null = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (null != fd) {
            if (null >= 0) ::close(null);
            return false;
        }
    }
    return true;
}

// Real, effective and saved ids all become the real ones: the group first,
// since after the user id no group could be changed any more. Checked by
// asking back, not by trusting the calls' answers.
bool give_up_ids() {
    gid_t group = ::getgid();
    uid_t user = ::getuid();
    if (::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0) return false;
    uid_t ruid = 0, euid = 0, suid = 0;
    gid_t rgid = 0, egid = 0, sgid = 0;
    if (::getresuid(&ruid, &euid, &suid) != 0 || ::getresgid(&rgid, &egid, &sgid) != 0) return false;
    if (ruid != user || euid != user || suid != user || rgid != group || egid != group || sgid != group) return false;
    // Changing the ids made the process dumpable again as far as the
    // machine's setting allows; the player must neither attach to it nor
    // open its descriptors under /proc.
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

void say(const char* sentence) {
    // Nothing more can be done when standard error is gone as well.
    [[maybe_unused]] ssize_t written = ::write(2, sentence, std::strlen(sentence));
}

}  // namespace

int enter_as_player(bool machine_file_wanted) {
    bool privileged = started_privileged();
    if (privileged && !standard_streams_open()) {
        say("trulen: Ein- und Ausgabe sind nicht offen; das Spiel startet nicht.\n");
        return error::hardware_failure;
    }
    RecordFile file;
    int failure = 0;
    if (machine_file_wanted)
        failure = try_open_file(file, machine_player_file_name, player_record_size, Access::ReadWrite, Links::Never);
    if (privileged && !give_up_ids()) {
        if (file.fd >= 0) ::close(file.fd);  // read and written by nobody: nothing to lose
        say("trulen: Die Rechte des Spielprogramms lassen sich nicht abgeben; das Spiel startet nicht.\n");
        return error::hardware_failure;
    }
    if (machine_file_wanted) use_opened_player_file(file, failure);
    return 0;
}

}  // namespace trulen
