// The sentences of failed file operations: what was tried, then why it failed.
#include "console/file_failure.h"

#include <cerrno>
#include <cstdio>

namespace trulen {
namespace {

// What was tried; "%s" is the file.
const char* attempt(FileOperation operation) {
    // Each string serves as a printf format with the path as its one argument, so it must hold
    // exactly one %s and no other conversion.
    switch (operation) {
    case FileOperation::Open: return "Trulen kann %s nicht oeffnen";
    case FileOperation::Create: return "Trulen kann %s nicht anlegen";
    case FileOperation::Close: return "Trulen kann %s nicht schliessen";
    case FileOperation::Seek: return "Trulen kann in %s keinen Datensatz ansteuern";
    case FileOperation::Read: return "Trulen kann %s nicht lesen";
    case FileOperation::Write: return "Trulen kann nicht in %s schreiben";
    case FileOperation::Size: return "Trulen kann die Laenge von %s nicht feststellen";
    case FileOperation::Truncate: return "Trulen kann %s nicht kuerzen";
    case FileOperation::Lock: return "Trulen kann %s nicht sperren";
    case FileOperation::Unlock: return "Trulen kann die Sperre von %s nicht loesen";
    }
    // Reached only by a value outside the enumerators; it keeps the result a usable format.
    return "Trulen kann %s nicht benutzen";
}

// What stands there instead of a file, when that is the reason.
const char* kind_cause(FoundInstead kind) {
    switch (kind) {
    case FoundInstead::Folder: return "dort steht ein Ordner, keine Datei";
    case FoundInstead::Fifo: return "dort steht eine benannte Pipe (FIFO), keine Datei";
    case FoundInstead::Socket: return "dort steht ein Socket, keine Datei";
    case FoundInstead::Device: return "dort steht ein Geraet, keine Datei";
    case FoundInstead::SharedLink:
        return "dort steht ein symbolischer Verweis in einem Ordner, in dem auch andere schreiben duerfen, und "
               "dem folgt Trulen nicht";
    case FoundInstead::DanglingLink: return "dort steht ein Verweis auf eine Datei, die es nicht gibt";
    case FoundInstead::Unknown: break;
    }
    // Null leaves the cause to the error number.
    return nullptr;
}

// The cause as the error number gives it, worded by operation where the same number means
// different things. Null for a number without a sentence of its own; the caller then prints the
// number.
const char* errno_cause(FileOperation operation, int errno_value) {
    switch (errno_value) {
    // Being -1, this cannot collide with a real errno value, which is positive.
    case short_record:
        return operation == FileOperation::Write ? "das Laufwerk nimmt nichts mehr an"
                                                 : "die Datei endet mitten in einem Datensatz";
    // Opening needs the file itself, but creating makes it, so there a missing entry means a
    // folder on the path.
    case ENOENT: return operation == FileOperation::Create ? "ihr Ordner fehlt" : "die Datei fehlt";
    case ENOTDIR: return "ein Teil des Pfades ist kein Ordner";
    case ENAMETOOLONG: return "der Pfad ist zu lang";
    case ELOOP: return "ihre symbolischen Verweise fuehren im Kreis";
    case EMFILE:
    case ENFILE: return "es sind zu viele Dateien offen";
    case EACCES:
    case EPERM:
        // Making a new file needs write permission in its folder, so the refusal is told of the
        // folder, not of the file.
        return operation == FileOperation::Create ? "in ihrem Ordner darf Trulen keine Datei anlegen"
                                                  : "der Zugriff ist nicht erlaubt";
    case EROFS: return "das Laufwerk ist schreibgeschuetzt";
    case EISDIR: return "dort steht ein Ordner, keine Datei";
    case EEXIST: return "dort steht schon etwas anderes";
    case ETXTBSY: return "die Datei ist gerade in Gebrauch";
    case EBADF: return "die Datei ist dafuer nicht geoeffnet";
    // seek_record passes this number itself for a negative record.
    case EINVAL: return "die verlangte Stelle gibt es nicht";
    case ENOSPC: return "das Laufwerk ist voll";
    case EFBIG: return "die Datei hat die groesste erlaubte Laenge erreicht";
    case EDQUOT: return "der Platz, der Ihnen auf dem Laufwerk zusteht, ist aufgebraucht";
    case EIO: return "das Laufwerk meldet einen Ein-/Ausgabefehler";
    default: return nullptr;
    }
}

}  // namespace

void file_failure_sentence(char* out, std::size_t size, FileOperation operation, int errno_value, FoundInstead kind,
                           const char* path) {
    // Without room even for the terminator, `out` stays untouched.
    if (size == 0) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int length = std::snprintf(out, size, attempt(operation), path);
#pragma GCC diagnostic pop
    // snprintf answers the length it wanted, not what it wrote. When the path was cut off, `out`
    // already holds a terminated beginning and is left so; going on with size 20 and length 40
    // would put `rest` behind the buffer and wrap `room` to a huge number.
    if (length < 0 || static_cast<std::size_t>(length) >= size) return;
    char* rest = out + length;
    // The second part overwrites the first one's terminator, so `room` counts that byte and is at
    // least 1: size 100 and length 25 leave 75. A cause that does not fit is cut short, still
    // terminated.
    std::size_t room = size - static_cast<std::size_t>(length);
    // What stands at the name goes before the number, which can be too general: try_open_file
    // answers EACCES for a FIFO, and the number alone would speak of forbidden access.
    const char* cause = kind_cause(kind);
    if (cause == nullptr) cause = errno_cause(operation, errno_value);
    if (cause != nullptr)
        std::snprintf(rest, room, ": %s.", cause);
    else
        std::snprintf(rest, room, ": das System meldet Fehler %d.", errno_value);
}

}  // namespace trulen
