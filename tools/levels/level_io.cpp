// File access for the level tool; every call is checked.
#include "levels/level_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

namespace trulen::levels {
namespace {

// Moves level collections between files and TextLevel lists through POSIX calls, with care for
// files that already exist. load_levels reads the bytes and has kind_of_contents judge them before
// they are parsed as text or decoded as records. For a level file, select_for_file picks levels by
// number, records_of encodes them, and write_whole_file replaces the target in one step;
// may_replace_with_records gives a verdict on a target beforehand. Faults are handed back as text,
// with paths put through printable.
std::string failed(const std::string& what, const std::string& path, int errno_value) {
    return what + " " + printable(path) + ": " + std::strerror(errno_value);
}

// Where a write to `path` must land: what a symbolic link points to.
bool write_target(const std::string& path, std::string& target, std::string& error) {
    struct stat st {};
    target = path;
    // A path that cannot be looked up passes as its own target here; write_whole_file's own stat
    // then tells a new file from a real fault. Links must be followed because a rename onto a link
    // would replace the link and leave the file behind it unchanged.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    // Given a null buffer, realpath allocates the result, hence the free below. It fails for a
    // link that points to nothing, so such a link is refused.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        error = failed("cannot follow the link", path, errno);
        return false;
    }
    target = real;
    std::free(real);
    return true;
}

// write may take fewer bytes than offered, so each round goes on from `done`; a call interrupted
// by a signal is simply repeated.
bool write_all(int fd, const std::string& contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The caller takes its failure code from errno, where a leftover 0 would pass for
            // success.
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool read_whole_file(const std::string& path, std::string& contents, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = failed("cannot open", path, errno);
        return false;
    }
    struct stat st {};
    // A directory can be opened for reading, so it is caught here. fstat has then succeeded and
    // set no errno, which is why EISDIR is supplied by hand.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        error = failed("cannot read", path, S_ISDIR(st.st_mode) ? EISDIR : errno);
        ::close(fd);
        return false;
    }
    // Far above any collection (a hundred thousand of the largest levels take
    // 35 MB), and a bound for a file that never ends, such as a device.
    auto too_large = [&] {
        error = printable(path) + " is too large for a level collection (more than " +
                std::to_string(max_file_bytes >> 20) + " MiB)";
        ::close(fd);
        return false;
    };
    // A regular file tells its size and is refused before any reading; the test in the loop covers
    // pipes, devices and files that grow meanwhile.
    if (S_ISREG(st.st_mode) && st.st_size > static_cast<off_t>(max_file_bytes)) return too_large();
    contents.clear();
    char buffer[65536];
    for (;;) {
        // Tested before each read, so `contents` passes the limit by at most one buffer before the
        // file is refused.
        if (contents.size() > max_file_bytes) return too_large();
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = failed("cannot read", path, errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);  // read only: nothing of ours can be lost here
    return true;
}

// The contents go to a temporary file beside the target, which is then renamed over it. Until the
// rename the old file is untouched, so a failure at any earlier step leaves it whole, and whoever
// opens the path finds either the old contents or all of the new.
bool write_whole_file(const std::string& path, const std::string& contents, std::string& error) {
    std::string target;
    if (!write_target(path, target, error)) return false;
    mode_t mode = 0;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = "cannot write " + printable(path) + ": not a plain file";
            return false;
        }
        mode = st.st_mode & 07777;
    } else if (errno == ENOENT) {
        // The mask can be read only by setting it, so it is set to 0 and put back at once. A new
        // file then gets the usual rights: a mask of 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    } else {
        error = failed("cannot write", path, errno);
        return false;
    }
    const std::size_t slash = target.rfind('/');
    // "levels/a.dat" splits into "levels" and "a.dat" and gives the temporary name
    // "levels/.a.dat.XXXXXX"; a bare "a.dat" gets the folder ".". The root is a case of its own so
    // that its slash is not doubled. Sharing the folder keeps both names on one file system, which
    // rename requires.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = (folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
    // mkstemp writes the final name over the six X's, so `temporary` afterwards names the real
    // file for the rename and unlink.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = failed("cannot create a file in", folder, errno);
        return false;
    }
    int failure = 0;
    // mkstemp creates the file for its owner alone, so the wanted rights are set here. fsync comes
    // before the rename, so that the target's name does not move to data the disk has not yet
    // taken.
    if (!write_all(fd, contents) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) failure = errno;
    // Closed whatever happened before, but an earlier errno is kept, so the message names the
    // first cause.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        error = failed("cannot write", path, failure) + "; the file is left as it was";
        return false;
    }
    return true;
}

FileKind kind_of_contents(const std::string& contents) {
    if (contents.empty()) return FileKind::Empty;
    const bool whole_records = contents.size() % level_record_size == 0;
    // Records of levels smaller than the area always hold zero bytes; a text
    // never does, and even a level of one row ends its line.
    if (contents.find('\0') != std::string::npos) return whole_records ? FileKind::Records : FileKind::Unknown;
    // Without zero bytes, line ends decide: a text whose length happens to be a multiple of the
    // record size is still taken as text.
    return whole_records && contents.find('\n') == std::string::npos ? FileKind::Records : FileKind::Text;
}

std::vector<TextLevel> load_levels(const std::string& path, std::vector<LevelError>& errors, std::string& failure) {
    std::string contents;
    if (!read_whole_file(path, contents, failure)) return {};
    std::vector<TextLevel> levels;
    switch (kind_of_contents(contents)) {
    case FileKind::Empty: failure = printable(path) + " is empty"; break;
    case FileKind::Unknown:
        failure = printable(path) + " is neither a text of levels nor a level file (" +
                  std::to_string(contents.size()) + " bytes with zero bytes, not a whole number of " +
                  std::to_string(level_record_size) + "-byte records)";
        break;
    case FileKind::Text:
        levels = parse_collection(contents, errors);
        // When there are parse errors they already explain the empty list, so no second reason is
        // added.
        if (levels.empty() && errors.empty()) failure = printable(path) + " holds no level";
        break;
    case FileKind::Records:
        for (std::size_t at = 0; at + level_record_size <= contents.size(); at += level_record_size) {
            LevelRecord record;
            for (std::size_t k = 0; k < level_record_size; ++k) record[k] = static_cast<std::uint8_t>(contents[at + k]);
            levels.push_back(decode_record(record, "Level " + std::to_string(levels.size() + 1)));
            // Set after the push, so numbers run from 1 and agree with the titles; select_for_file
            // looks levels up by them.
            levels.back().number = static_cast<int>(levels.size());
        }
        break;
    }
    return levels;
}

bool may_replace_with_records(const std::string& target, const std::string& input, std::string& error) {
    struct stat out {
    }, in{};
    if (::stat(target.c_str(), &out) != 0) return true;  // nothing there to lose; the write tells other faults
    // Device and inode together identify a file, so the input is recognised under another
    // spelling, through a link or as a hard link.
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        error = printable(target) + " is the input itself; not overwritten";
        return false;
    }
    // Devices and folders are not read here; write_whole_file refuses them itself.
    if (!S_ISREG(out.st_mode)) return true;
    std::string contents;
    if (!read_whole_file(target, contents, error)) return false;
    // Only a text is protected. Records, an empty file and contents of unknown kind may be
    // replaced, while a target that cannot be read is refused above.
    if (kind_of_contents(contents) == FileKind::Text) {
        error = printable(target) +
                " is a text, not a level file; not overwritten (are the file names the "
                "wrong way round?)";
        return false;
    }
    return true;
}

std::string records_of(const std::vector<TextLevel>& levels) {
    std::string bytes;
    for (const TextLevel& level : levels) {
        const LevelRecord record = encode_level(level);
        bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
    }
    return bytes;
}

namespace {

bool whole_number(const std::string& text, long long& value) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoll(text);
    return true;
}

}  // namespace

// Keeps ranges unexpanded and does not know the highest level, so "1-999999" costs one entry here
// and is refused by select_for_file before any numbers are listed. On false, `ranges` may hold the
// parts before the bad one.
bool parse_pick(const std::string& list, std::vector<PickRange>& ranges) {
    ranges.clear();
    std::size_t at = 0;
    // Runs once more when `at` equals the size, so that the empty part after a last comma is
    // refused.
    while (at <= list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        const std::string part = list.substr(at, end - at);
        long long from = 0, to = 0;
        const std::size_t dash = part.find('-');
        if (dash == std::string::npos) {
            if (!whole_number(part, from)) return false;
            to = from;
        } else if (!whole_number(part.substr(0, dash), from) || !whole_number(part.substr(dash + 1), to)) {
            return false;
        }
        if (from < 1 || to < from) return false;
        ranges.push_back({static_cast<std::size_t>(from), static_cast<std::size_t>(to)});
        at = end + 1;
    }
    return true;
}

bool select_for_file(const std::vector<TextLevel>& all, const std::vector<LevelError>& refused, const std::string& pick,
                     std::vector<TextLevel>& chosen, std::vector<std::string>& messages) {
    chosen.clear();
    // Each level by its number in the collection; a level not from a text counts by its place.
    std::map<std::size_t, const TextLevel*> by_number;
    // Refused levels are kept by number so that picking one reports its own error, while one that
    // is not picked does no harm. Both maps point into the caller's vectors, which must stay
    // unchanged during the call.
    std::map<std::size_t, const LevelError*> refused_by_number;
    for (std::size_t i = 0; i < all.size(); ++i)
        by_number[all[i].number > 0 ? static_cast<std::size_t>(all[i].number) : i + 1] = &all[i];
    for (const LevelError& e : refused)
        if (e.number > 0) refused_by_number[e.number] = &e;
    // The highest number known, not how many levels were read: with 1, 2 and 4 read and 3 refused,
    // it is 4.
    std::size_t count = 0;
    if (!by_number.empty()) count = by_number.rbegin()->first;
    if (!refused_by_number.empty()) count = std::max(count, refused_by_number.rbegin()->first);

    std::vector<std::size_t> numbers;
    if (!pick.empty()) {
        std::vector<PickRange> ranges;
        const bool well_formed = parse_pick(pick, ranges);
        if (!well_formed ||
            std::any_of(ranges.begin(), ranges.end(), [&](const PickRange& r) { return r.to > count; })) {
            messages.push_back("--pick " + printable(pick) + " does not name levels among 1 to " +
                               std::to_string(count));
            return false;
        }
        for (const PickRange& r : ranges)
            for (std::size_t k = r.from; k <= r.to; ++k) numbers.push_back(k);
    } else {
        // Goes by number, so a refused level among the first ones makes the selection fail instead
        // of letting a later level move up into its place.
        for (std::size_t k = 1; k <= std::min(count, static_cast<std::size_t>(level_count)); ++k) numbers.push_back(k);
        if (count > static_cast<std::size_t>(level_count))
            messages.push_back(std::to_string(count) + " levels, taking the first " + std::to_string(level_count) +
                               " (choose others with --pick)");
    }
    bool ok = true;
    for (std::size_t k : numbers) {
        if (auto e = refused_by_number.find(k); e != refused_by_number.end()) {
            messages.push_back(e->second->text());
            ok = false;
        } else if (auto level = by_number.find(k); level != by_number.end()) {
            if (auto fault = validate(*level->second)) {
                messages.push_back(fault->text());
                ok = false;
            }
            // Added even when validation found a fault, so `chosen` is fit for use only when the
            // answer is true. A number picked twice is added twice and counts twice below.
            chosen.push_back(*level->second);
        } else {
            messages.push_back("no level " + std::to_string(k));
            ok = false;
        }
    }
    // Tested only when nothing else failed, since a refused or absent level would make the count
    // wrong as well and add a misleading message.
    if (ok && chosen.size() != static_cast<std::size_t>(level_count)) {
        messages.push_back(std::to_string(chosen.size()) + (chosen.size() == 1 ? " level" : " levels") +
                           ", but the game needs exactly " + std::to_string(level_count));
        ok = false;
    }
    return ok;
}

}  // namespace trulen::levels
