// Record files over POSIX descriptors, with errno mapped onto the DOS numbers.
#include "console/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace trulen {

namespace {

// Whether someone besides its owner may make entries in the folder that
// holds `name` (the current one for a bare name): then a symbolic link there
// may have been planted by another user to aim the game's writes at a file of
// the player's. A folder that cannot be looked at counts as shared.
bool folder_open_to_others(const char* name) {
    char folder_name[PATH_MAX] = ".";
    if (const char* slash = std::strrchr(name, '/'); slash != nullptr) {
        auto length = static_cast<std::size_t>(slash - name);
        if (length >= sizeof folder_name) return true;
        if (length == 0) length = 1;  // the root folder
        std::memcpy(folder_name, name, length);
        folder_name[length] = '\0';
    }
    struct stat folder {};
    if (::stat(folder_name, &folder) != 0) return true;
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

int try_open_file(RecordFile& file, const char* name, std::size_t record_size, Access access, Links links) {
    file.name = name;
    // Non-blocking, so that a FIFO (or a device that waits for a carrier) is
    // opened at once and can be refused below instead of holding the start.
    int flags = (access == Access::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool no_links = links == Links::Never || folder_open_to_others(name);
    if (no_links) flags |= O_NOFOLLOW;
    int fd;
    do {
        fd = ::open(name, flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (no_links && errno == ELOOP) return EACCES;  // a link refused
        // A socket, or a device without its hardware, cannot even be opened;
        // it is no regular file either, and is refused as the others below.
        if (errno == ENXIO) return EACCES;
        return errno;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        int failure = errno;
        ::close(fd);
        return failure;
    }
    // Only a regular file is a file of records: a folder, a FIFO, a socket or
    // a device is refused as access denied, the answer DOS gave for a folder.
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return S_ISDIR(status.st_mode) ? EISDIR : EACCES;
    }
    int status_flags = ::fcntl(fd, F_GETFL);
    if (status_flags < 0 || ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
        int failure = errno;
        ::close(fd);
        return failure;
    }
    file.fd = fd;
    file.record_size = record_size;
    return 0;
}

void open_file(RecordFile& file, const char* name, std::size_t record_size, Access access, Place place) {
    if (int failure = try_open_file(file, name, record_size, access); failure != 0)
        file_error(file, FileOperation::Open, failure, place);
}

int try_create_file(RecordFile& file, const char* name, std::size_t record_size) {
    // O_EXCL never follows a link, a dangling one included: it answers EEXIST.
    file.name = name;
    int fd;
    do {
        fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    file.fd = fd;
    file.record_size = record_size;
    return 0;
}

void close_file(RecordFile& file, Place place) {
    int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0 && errno != EINTR) file_error(file, FileOperation::Close, errno, place);
}

void seek_record(RecordFile& file, std::int32_t record, Place place) {
    if (record < 0) file_error(file, FileOperation::Seek, EINVAL, place);
    off_t offset = static_cast<off_t>(record) * static_cast<off_t>(file.record_size);
    if (::lseek(file.fd, offset, SEEK_SET) < 0) file_error(file, FileOperation::Seek, errno, place);
}

void read_record(RecordFile& file, std::uint8_t* record, Place place) {
    std::size_t done = 0;
    while (done < file.record_size) {
        ssize_t got = ::read(file.fd, record + done, file.record_size - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            file_error(file, FileOperation::Read, errno, place);
        }
        if (got == 0) file_error(file, FileOperation::Read, short_record, place);
        done += static_cast<std::size_t>(got);
    }
}

int try_write_record(RecordFile& file, const std::uint8_t* record) {
    std::size_t done = 0;
    while (done < file.record_size) {
        ssize_t put = ::write(file.fd, record + done, file.record_size - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (put == 0) return short_record;
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

void write_record(RecordFile& file, const std::uint8_t* record, Place place) {
    if (int failure = try_write_record(file, record); failure != 0)
        file_error(file, FileOperation::Write, failure, place);
}

std::int64_t file_size(RecordFile& file, Place place) {
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) file_error(file, FileOperation::Size, errno, place);
    return static_cast<std::int64_t>(status.st_size);
}

std::int32_t record_count(RecordFile& file, Place place) {
    std::int64_t records = file_size(file, place) / static_cast<std::int64_t>(file.record_size);
    return records > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(records);
}

bool at_end_of_file(RecordFile& file, Place place) {
    off_t position = ::lseek(file.fd, 0, SEEK_CUR);
    if (position < 0) file_error(file, FileOperation::Seek, errno, place);
    return static_cast<std::int64_t>(position) >= file_size(file, place);
}

void truncate_file(RecordFile& file, std::int64_t length, Place place) {
    while (::ftruncate(file.fd, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR) file_error(file, FileOperation::Truncate, errno, place);
    }
}

void lock_file(RecordFile& file, Lock lock, Place place) {
    while (::flock(file.fd, lock == Lock::Exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) file_error(file, FileOperation::Lock, errno, place);
    }
}

void unlock_file(RecordFile& file, Place place) {
    if (::flock(file.fd, LOCK_UN) != 0) file_error(file, FileOperation::Unlock, errno, place);
}

void file_path(const RecordFile& file, char (&out)[file_path_size]) {
    const char* name = file.name != nullptr ? file.name : "";
    char folder[file_path_size - 64];
    if (name[0] == '/' || ::getcwd(folder, sizeof folder) == nullptr) {
        std::snprintf(out, sizeof out, "%s", name);
        return;
    }
    const char* separator = std::strcmp(folder, "/") == 0 ? "" : "/";
    std::snprintf(out, sizeof out, "%s%s%s", folder, separator, name);
}

namespace {

// What stands at `name` when opening or making it was refused, so that the
// sentence can say it; nothing is opened to find out.
FoundInstead kind_at(const char* name, int errno_value) {
    if (errno_value != EACCES && errno_value != EISDIR && errno_value != EEXIST) return FoundInstead::Unknown;
    struct stat link {};
    if (::lstat(name, &link) != 0) return FoundInstead::Unknown;
    struct stat target {};
    bool reached = ::stat(name, &target) == 0;
    if (S_ISLNK(link.st_mode)) {
        if (!reached) return FoundInstead::DanglingLink;
        if (folder_open_to_others(name)) return FoundInstead::SharedLink;
    }
    if (!reached) return FoundInstead::Unknown;
    if (S_ISDIR(target.st_mode)) return FoundInstead::Folder;
    if (S_ISFIFO(target.st_mode)) return FoundInstead::Fifo;
    if (S_ISSOCK(target.st_mode)) return FoundInstead::Socket;
    if (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode)) return FoundInstead::Device;
    return FoundInstead::Unknown;
}

}  // namespace

void file_error(const RecordFile& file, FileOperation operation, int errno_value, Place place) {
    int number = 0;
    if (errno_value == short_record)
        number = operation == FileOperation::Write ? error::write_short : error::read_short;
    else
        number = dos_error_from_errno(errno_value);
    bool opening = operation == FileOperation::Open || operation == FileOperation::Create;
    FoundInstead kind = opening ? kind_at(file.name, errno_value) : FoundInstead::Unknown;
    char path[file_path_size];
    file_path(file, path);
    char sentence[sentence_size];
    file_failure_sentence(sentence, sizeof sentence, operation, errno_value, kind, path);
    runtime_error(number, place, sentence);
}

}  // namespace trulen
