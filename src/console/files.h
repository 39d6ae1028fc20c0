// Files of fixed-size records, as the DOS file services gave them: opened by
// bare name, positioned by record number, every call checked. A failed call
// stops the program with the run-time error report at the caller's place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/file_failure.h"
#include "console/runtime_error.h"

namespace trulen {

struct RecordFile {
    int fd = -1;
    std::size_t record_size = 0;
    const char* name = "";  // as it was opened, for the sentence of a failure
};

// Room for a file's name with its folder, and for a sentence that names a
// file twice.
inline constexpr std::size_t file_path_size = 4352;
inline constexpr std::size_t sentence_size = 2 * file_path_size + 512;

enum class Access : std::uint8_t { ReadOnly, ReadWrite };
// Whether a symbolic link at the name is followed: only in a folder that no
// one besides its owner may write, or never.
enum class Links : std::uint8_t { InOwnFolder, Never };

// Opens an existing file. Answers 0 or the errno of the failure (nothing is
// reported; `file` keeps the name for a report). Never blocks: anything but a
// regular file is refused (EISDIR for a folder, EACCES for a FIFO or a
// device), and so is a symbolic link (EACCES) that `links` does not let
// through.
int try_open_file(RecordFile& file, const char* name, std::size_t record_size, Access access,
                  Links links = Links::InOwnFolder);
// Opens an existing file; a failure is fatal.
void open_file(RecordFile& file, const char* name, std::size_t record_size, Access access, Place place);
// Creates the file empty when it does not exist, read-write. Answers 0 or the
// errno of the failure; an existing file gives EEXIST and is left alone.
int try_create_file(RecordFile& file, const char* name, std::size_t record_size);
void close_file(RecordFile& file, Place place);

void seek_record(RecordFile& file, std::int32_t record, Place place);
// Reads one whole record at the file position; a short read is error 100.
void read_record(RecordFile& file, std::uint8_t* record, Place place);
// Writes one whole record at the file position; a short write is error 101.
void write_record(RecordFile& file, const std::uint8_t* record, Place place);
// The same, answering 0 or the errno of the failure (`short_record` for a
// write that came back short) instead of reporting, so the caller can tidy first.
int try_write_record(RecordFile& file, const std::uint8_t* record);
std::int64_t file_size(RecordFile& file, Place place);
std::int32_t record_count(RecordFile& file, Place place);
bool at_end_of_file(RecordFile& file, Place place);
void truncate_file(RecordFile& file, std::int64_t length, Place place);

enum class Lock : std::uint8_t { Shared, Exclusive };
void lock_file(RecordFile& file, Lock lock, Place place);
void unlock_file(RecordFile& file, Place place);

// The file's name with its folder: as opened when that is a whole path, else
// behind the current folder.
void file_path(const RecordFile& file, char (&out)[file_path_size]);

// Reports the failure of `operation` on `file` with the errno it left (or
// `short_record`), and says in a sentence what went wrong with which file.
[[noreturn]] void file_error(const RecordFile& file, FileOperation operation, int errno_value, Place place);

}  // namespace trulen
