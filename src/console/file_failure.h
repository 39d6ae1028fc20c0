// The one German sentence that says what went wrong with a file, for the
// normal screen after the run-time error report's terminal is given back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trulen {

enum class FileOperation : std::uint8_t { Open, Create, Close, Seek, Read, Write, Size, Truncate, Lock, Unlock };

// What stands at a name that could not be opened, as far as it matters to
// the player: a thing that is no file, or a link the game does not follow.
enum class FoundInstead : std::uint8_t { Unknown, Folder, Fifo, Socket, Device, SharedLink, DanglingLink };

// In place of an errno: the record came back short (end of file, full disk).
inline constexpr int short_record = -1;

// "Trulen kann /home/anna/spieler.dat nicht oeffnen: dort steht ein Ordner,
// keine Datei." `path` is the file with its folder.
void file_failure_sentence(char* out, std::size_t size, FileOperation operation, int errno_value, FoundInstead kind,
                           const char* path);

}  // namespace trulen
