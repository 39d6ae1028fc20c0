// The run-time error report, the errno mapping and the exit object.
#include "console/runtime_error.h"

#include <cerrno>
#include <cstdio>

#include "console/console.h"

namespace trulen {

// Several errno values share one number, so the report tells the kind of failure, not the exact
// errno.
int dos_error_from_errno(int errno_value) {
    switch (errno_value) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY: return 5;
    case EBADF: return 6;
    case EINVAL: return 1;
    // A full disk, a file size limit and a used-up quota all count as a short write, 101.
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return error::write_short;
    default: return error::hardware_failure;
    }
}

void format_report(char (&out)[40], int number, Place place) {
    // The remainder keeps the number to three digits: 1002 would show as 002, while the exit
    // status stays 1002.
    std::snprintf(out, sizeof out, "Runtime error %03d at %04X:%04X.", number % 1000,
                  static_cast<unsigned>(place.module), static_cast<unsigned>(place.check));
}

void runtime_error(int number, Place place, const char* sentence) {
    char report[40];
    format_report(report, number, place);
    console_report_and_restore(report, sentence);
    // Thrown last, after the report is out; unwinding runs the destructors on the way to the
    // catcher.
    throw ProgramExit{number};
}

void end_program(int status) { throw ProgramExit{status}; }

}  // namespace trulen
