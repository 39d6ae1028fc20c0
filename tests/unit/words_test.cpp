// The sentences for the normal screen: what a failed file operation says,
// bytes made safe for the terminal, and lines broken at the spaces.
#include "console/words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "console/charset.h"
#include "console/file_failure.h"

namespace trulen {
namespace {

// Checks three text helpers against fixed tables: the German sentence for a failed file operation,
// the masking of bytes a terminal should not get, and the wrapping of text to a width. The
// sentence tests go through a caller's buffer, which this helper turns into a string, always with
// the same path. The masking and wrapping tests compare returned strings directly.
std::string sentence(FileOperation operation, int errno_value, FoundInstead kind = FoundInstead::Unknown) {
    // Must hold the longest sentence of the table with its terminator, since a text that does not
    // fit is cut and the comparison would fail.
    char out[400];
    file_failure_sentence(out, sizeof out, operation, errno_value, kind, "/home/anna/spiel/spieler.dat");
    return out;
}

// The same errno can need different words: ENOENT means a missing file when opening but a missing
// folder when creating. A known kind of thing at the path replaces the errno's reason, as with
// EACCES on a FIFO.
TEST(FileFailureSentence, SaysWhatWasTriedOnWhichFileAndWhy) {
    struct Case {
        FileOperation operation;
        // Also takes short_record, which stands for no system error: on reading it means a file
        // that ends inside a record, on writing a drive that takes no more. An errno without words
        // of its own is given by number; the 37 expected for ENOLCK is Linux's value.
        int errno_value;
        FoundInstead kind;
        const char* text;
    } cases[] = {
        {FileOperation::Open, ENOENT, FoundInstead::Unknown,
         "Trulen kann /home/anna/spiel/spieler.dat nicht oeffnen: die Datei fehlt."},
        {FileOperation::Create, ENOENT, FoundInstead::Unknown,
         "Trulen kann /home/anna/spiel/spieler.dat nicht anlegen: ihr Ordner fehlt."},
        {FileOperation::Open, EACCES, FoundInstead::Unknown,
         "Trulen kann /home/anna/spiel/spieler.dat nicht oeffnen: der Zugriff ist nicht erlaubt."},
        {FileOperation::Create, EACCES, FoundInstead::Unknown,
         "Trulen kann /home/anna/spiel/spieler.dat nicht anlegen: in ihrem Ordner darf Trulen keine Datei anlegen."},
        {FileOperation::Open, EROFS, FoundInstead::Unknown,
         "Trulen kann /home/anna/spiel/spieler.dat nicht oeffnen: das Laufwerk ist schreibgeschuetzt."},
        // What stands there speaks louder than the errno that refused it.
        {FileOperation::Open, EISDIR, FoundInstead::Folder,
         "Trulen kann /home/anna/spiel/spieler.dat nicht oeffnen: dort steht ein Ordner, keine Datei."},
        {FileOperation::Open, EACCES, FoundInstead::Fifo,
         "Trulen kann /home/anna/spiel/spieler.dat nicht oeffnen: dort steht eine benannte Pipe (FIFO), keine Datei."},
        {FileOperation::Open, EACCES, FoundInstead::Socket,
         "Trulen kann /home/anna/spiel/spieler.dat nicht oeffnen: dort steht ein Socket, keine Datei."},
        {FileOperation::Open, EACCES, FoundInstead::Device,
         "Trulen kann /home/anna/spiel/spieler.dat nicht oeffnen: dort steht ein Geraet, keine Datei."},
        {FileOperation::Create, EEXIST, FoundInstead::DanglingLink,
         "Trulen kann /home/anna/spiel/spieler.dat nicht anlegen: dort steht ein Verweis auf eine Datei, die es "
         "nicht gibt."},
        {FileOperation::Read, short_record, FoundInstead::Unknown,
         "Trulen kann /home/anna/spiel/spieler.dat nicht lesen: die Datei endet mitten in einem Datensatz."},
        {FileOperation::Write, short_record, FoundInstead::Unknown,
         "Trulen kann nicht in /home/anna/spiel/spieler.dat schreiben: das Laufwerk nimmt nichts mehr an."},
        {FileOperation::Write, ENOSPC, FoundInstead::Unknown,
         "Trulen kann nicht in /home/anna/spiel/spieler.dat schreiben: das Laufwerk ist voll."},
        {FileOperation::Write, EFBIG, FoundInstead::Unknown,
         "Trulen kann nicht in /home/anna/spiel/spieler.dat schreiben: die Datei hat die groesste erlaubte Laenge "
         "erreicht."},
        {FileOperation::Read, EIO, FoundInstead::Unknown,
         "Trulen kann /home/anna/spiel/spieler.dat nicht lesen: das Laufwerk meldet einen Ein-/Ausgabefehler."},
        {FileOperation::Seek, EINVAL, FoundInstead::Unknown,
         "Trulen kann in /home/anna/spiel/spieler.dat keinen Datensatz ansteuern: die verlangte Stelle gibt es "
         "nicht."},
        {FileOperation::Close, EIO, FoundInstead::Unknown,
         "Trulen kann /home/anna/spiel/spieler.dat nicht schliessen: das Laufwerk meldet einen Ein-/Ausgabefehler."},
        {FileOperation::Lock, ENOLCK, FoundInstead::Unknown,
         "Trulen kann /home/anna/spiel/spieler.dat nicht sperren: das System meldet Fehler 37."},
    };
    // One side is a std::string, so the characters are compared and not the pointers.
    for (const Case& c : cases) EXPECT_EQ(sentence(c.operation, c.errno_value, c.kind), c.text);
}

TEST(FileFailureSentence, AShortBufferGetsAsMuchAsFits) {
    // 20 bytes leave room for 19 characters and the terminator: "Trulen kann " takes 12 and
    // "/a/very" the other 7.
    char out[20];
    file_failure_sentence(out, sizeof out, FileOperation::Open, ENOENT, FoundInstead::Unknown, "/a/very/long/path");
    EXPECT_EQ(std::string(out), "Trulen kann /a/very");
}

TEST(SafeText, OnlyPrintableBytesAndWholeCharactersReachTheTerminal) {
    // A default Charset is expected to behave as UTF-8.
    Charset utf8;
    Charset latin1 = charset_for("ISO-8859-1");
    struct Case {
        std::string text;
        std::string on_utf8;
        std::string on_latin1;
    } cases[] = {
        {"/home/anna/spieler.dat", "/home/anna/spieler.dat", "/home/anna/spieler.dat"},
        {"/home/j\xc3\xb6rg", "/home/j\xc3\xb6rg", "/home/j??rg"},
        {"/tmp/\x1b[2J\x07\x7f", "/tmp/?[2J??", "/tmp/?[2J??"},
        // A C1 control, encoded or as a lone byte; a cut and an overlong sequence.
        {"a\xc2\x9b"
         "b\x9b"
         "c",
         "a??b?c", "a??b?c"},
        {"x\xe2\x86", "x??", "x??"},
        {"\xc0\xaf", "??", "??"},
        {"tab\there\nline", "tab?here?line", "tab?here?line"},
    };
    // Every text runs through both character sets, because masking of controls must not depend on
    // the set while that of umlauts must.
    for (const Case& c : cases) {
        EXPECT_EQ(safe_text(c.text, utf8), c.on_utf8) << c.text;
        EXPECT_EQ(safe_text(c.text, latin1), c.on_latin1) << c.text;
    }
}

// "Das Terminal" is 12 characters, so it fits width 12 exactly, but at 11 the second word moves
// down. Lines are joined by cr lf, and the space at a break is dropped, as are leading, trailing
// and doubled spaces.
TEST(WrapWords, BreaksAtSpacesAndNeverInsideAWord) {
    struct Case {
        const char* text;
        // Counted in character cells; 0 turns wrapping off. Three umlauts, a space and two more
        // are 11 bytes but 6 cells, so they stay on one line at width 6 and break at 5.
        int width;
        const char* wrapped;
    } cases[] = {
        {"Das Terminal ist zu klein", 80, "Das Terminal ist zu klein"},
        {"Das Terminal ist zu klein", 12, "Das Terminal\r\nist zu klein"},
        {"Das Terminal ist zu klein", 11, "Das\r\nTerminal\r\nist zu\r\nklein"},
        {"Das Terminal ist zu klein", 0, "Das Terminal ist zu klein"},
        // Exactly full lines, and spaces more than one.
        {"abc def", 3, "abc\r\ndef"},
        {"  abc   def  ", 20, "abc def"},
        // A word longer than a line is cut where the line ends.
        {"in /home/anna/spieler.dat", 8, "in\r\n/home/an\r\nna/spiel\r\ner.dat"},
        // Characters, not bytes: each umlaut is one cell.
        {"\xc3\xa4\xc3\xa4\xc3\xa4 \xc3\xb6\xc3\xb6", 6, "\xc3\xa4\xc3\xa4\xc3\xa4 \xc3\xb6\xc3\xb6"},
        {"\xc3\xa4\xc3\xa4\xc3\xa4 \xc3\xb6\xc3\xb6", 5, "\xc3\xa4\xc3\xa4\xc3\xa4\r\n\xc3\xb6\xc3\xb6"},
        {"", 10, ""},
    };
    // The text and width are added to a failure message because the same sentence appears at
    // several widths.
    for (const Case& c : cases) EXPECT_EQ(wrap_words(c.text, c.width), c.wrapped) << c.text << " at " << c.width;
}

}  // namespace
}  // namespace trulen
