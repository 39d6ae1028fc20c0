// String10: a text of at most 10 characters behind a length byte, as the
// player file stores names. The bytes behind the length carry no meaning.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace trulen {

struct String10 {
    std::uint8_t length = 0;
    std::array<std::uint8_t, 10> chars{};

    // A length byte above 10 (a damaged file) counts as 10: nothing reads past the ten bytes.
    std::size_t size() const { return std::min<std::size_t>(length, chars.size()); }
    const std::uint8_t* data() const { return chars.data(); }

    // Keeps the first 10 characters of a longer text.
    void assign(std::string_view text) {
        length = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), chars.size()));
        std::copy_n(text.begin(), length, chars.begin());
    }
    static String10 from(std::string_view text) {
        String10 s;
        s.assign(text);
        return s;
    }
    std::string_view view() const { return {reinterpret_cast<const char*>(chars.data()), size()}; }

    // Equal when lengths and characters are, byte for byte.
    friend bool operator==(const String10& a, const String10& b) {
        return a.size() == b.size() && std::equal(a.chars.begin(), a.chars.begin() + a.size(), b.chars.begin());
    }
};

}  // namespace trulen
