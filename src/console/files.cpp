// Record files over POSIX descriptors, with errno mapped onto the DOS numbers.
#include "console/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace trulen {

void file_error(int errno_value, Place place) { runtime_error(dos_error_from_errno(errno_value), place); }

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
    if (int failure = try_open_file(file, name, record_size, access); failure != 0) file_error(failure, place);
}

int try_create_file(RecordFile& file, const char* name, std::size_t record_size) {
    // O_EXCL never follows a link, a dangling one included: it answers EEXIST.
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
    if (::close(fd) != 0 && errno != EINTR) file_error(errno, place);
}

void seek_record(RecordFile& file, std::int32_t record, Place place) {
    if (record < 0) file_error(EINVAL, place);
    off_t offset = static_cast<off_t>(record) * static_cast<off_t>(file.record_size);
    if (::lseek(file.fd, offset, SEEK_SET) < 0) file_error(errno, place);
}

void read_record(RecordFile& file, std::uint8_t* record, Place place) {
    std::size_t done = 0;
    while (done < file.record_size) {
        ssize_t got = ::read(file.fd, record + done, file.record_size - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            file_error(errno, place);
        }
        if (got == 0) runtime_error(error::read_short, place);
        done += static_cast<std::size_t>(got);
    }
}

int try_write_record(RecordFile& file, const std::uint8_t* record) {
    std::size_t done = 0;
    while (done < file.record_size) {
        ssize_t put = ::write(file.fd, record + done, file.record_size - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return dos_error_from_errno(errno);
        }
        if (put == 0) return error::write_short;
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

void write_record(RecordFile& file, const std::uint8_t* record, Place place) {
    if (int failure = try_write_record(file, record); failure != 0) runtime_error(failure, place);
}

std::int64_t file_size(RecordFile& file, Place place) {
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) file_error(errno, place);
    return static_cast<std::int64_t>(status.st_size);
}

std::int32_t record_count(RecordFile& file, Place place) {
    std::int64_t records = file_size(file, place) / static_cast<std::int64_t>(file.record_size);
    return records > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(records);
}

bool at_end_of_file(RecordFile& file, Place place) {
    off_t position = ::lseek(file.fd, 0, SEEK_CUR);
    if (position < 0) file_error(errno, place);
    return static_cast<std::int64_t>(position) >= file_size(file, place);
}

void truncate_file(RecordFile& file, std::int64_t length, Place place) {
    while (::ftruncate(file.fd, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR) file_error(errno, place);
    }
}

void lock_file(RecordFile& file, Lock lock, Place place) {
    while (::flock(file.fd, lock == Lock::Exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) file_error(errno, place);
    }
}

void unlock_file(RecordFile& file, Place place) {
    if (::flock(file.fd, LOCK_UN) != 0) file_error(errno, place);
}

}  // namespace trulen
