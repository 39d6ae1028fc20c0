// Safe bytes and word wrapping for the sentences on the normal screen.
#include "console/words.h"

#include <cstdint>
#include <vector>

namespace trulen {
namespace {

// The length of the UTF-8 character at the start of `text` when it is whole,
// well formed and no C1 control; 0 otherwise.
std::size_t utf8_character(std::string_view text) {
    auto lead = static_cast<std::uint8_t>(text[0]);
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || text.size() < length) return 0;
    std::uint32_t code = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
    for (std::size_t k = 1; k < length; ++k) {
        auto next = static_cast<std::uint8_t>(text[k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code <= 0x9F) return 0;
    return length;
}

bool continuation(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string safe_text(std::string_view text, const Charset& charset) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += text[i++];
            continue;
        }
        std::size_t length = charset.utf8 && byte >= 0x80 ? utf8_character(text.substr(i)) : 0;
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string wrap_words(std::string_view text, int width) {
    if (width < 1) return std::string(text);
    const auto limit = static_cast<std::size_t>(width);
    std::string out;
    std::size_t line_length = 0;  // characters on the line being filled
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(i, end - i);
        i = end;
        std::size_t characters = 0;
        for (char c : word) characters += continuation(c) ? 0 : 1;
        if (line_length > 0 && line_length + 1 + characters <= limit) {
            out += ' ';
            ++line_length;
        } else if (line_length > 0) {
            out += "\r\n";
            line_length = 0;
        }
        // A word longer than a whole line: as much as fits, then on the next.
        for (std::size_t k = 0; k < word.size();) {
            std::size_t next = k + 1;
            while (next < word.size() && continuation(word[next])) ++next;
            if (line_length == limit) {
                out += "\r\n";
                line_length = 0;
            }
            out.append(word.substr(k, next - k));
            ++line_length;
            k = next;
        }
    }
    return out;
}

}  // namespace trulen
