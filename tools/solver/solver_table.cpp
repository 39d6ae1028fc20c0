// The packed state records and their index.
#include "solver/solver_table.h"

#include <array>

#include "solver/splitmix.h"

namespace trulen::levels::solver {
namespace {

// Stores packed states as numbered records in blocks and finds them again through an
// open-addressing index. The caller supplies each key's Zobrist hash: its low bits choose the
// first slot to probe and its top five bits are the tag that rules out most other records before
// their keys are compared. A search calls find first and add when the answer is none. The hash
// given must equal hash_of for that key, because a growing index computes it afresh from the
// stored bytes.
struct Zobrist {
    std::array<std::uint64_t, 256> crate{}, player{};
    Zobrist() {
        std::uint64_t s = 0x5EED5EED12345678ULL;
        for (auto& z : crate) z = splitmix64(s);
        for (auto& z : player) z = splitmix64(s);
    }
};
const Zobrist zobrist;

// Keys are 2 to 17 bytes: a few word compares, overlapping at the end, in
// place of a call to memcmp for every probe that matches a tag.
bool same_key(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    auto word = [](const std::uint8_t* p, auto width) {
        decltype(width) v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    if (n >= 8) {
        // The last word ends at the key's last byte and may overlap the one before: 17 bytes are
        // compared from 0, 8 and 9, so nothing past the key is read.
        for (std::size_t k = 0; k + 8 < n; k += 8)
            if (word(a + k, std::uint64_t{}) != word(b + k, std::uint64_t{})) return false;
        return word(a + n - 8, std::uint64_t{}) == word(b + n - 8, std::uint64_t{});
    }
    if (n >= 4)
        return word(a, std::uint32_t{}) == word(b, std::uint32_t{}) &&
               word(a + n - 4, std::uint32_t{}) == word(b + n - 4, std::uint32_t{});
    return std::memcmp(a, b, n) == 0;
}

}  // namespace

void pack_state(const SquareSet& crates, int player, std::uint8_t* key) {
    std::size_t k = 0;
    crates.each([&](int s) { key[k++] = static_cast<std::uint8_t>(s); });
    key[k] = static_cast<std::uint8_t>(player);
}

void unpack_state(const std::uint8_t* key, int crates, SquareSet& set, std::vector<int>& rows) {
    set = SquareSet{};
    rows.resize(static_cast<std::size_t>(crates));
    for (int k = 0; k < crates; ++k) {
        rows[k] = key[k];
        set.set(key[k]);
    }
}

// The hash is an XOR of these, so a crate moved from a to b changes it by crate_key(a) ^
// crate_key(b) without a pass over the key.
std::uint64_t crate_key(int square) { return zobrist.crate[square]; }
std::uint64_t player_key(int square) { return zobrist.player[square]; }

StateTable::StateTable(int crates)
    : crates_(crates), key_size_(static_cast<std::size_t>(crates) + 1), stride_(key_size_ + 11) {
    // The number of slots must stay a power of two, since size - 1 serves as the mask.
    index_.assign(std::size_t{1} << 12, 0);
}

std::uint64_t StateTable::hash_of(const std::uint8_t* key, int crates) {
    std::uint64_t h = player_key(key[crates]);
    for (int k = 0; k < crates; ++k) h ^= crate_key(key[k]);
    return h;
}

std::uint32_t StateTable::find(const std::uint8_t* key, std::uint64_t hash) const {
    const std::size_t mask = index_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 59);
    for (std::size_t slot = hash & mask; index_[slot] != 0; slot = (slot + 1) & mask) {
        if ((index_[slot] & 31) != tag) continue;
        // Numbers are stored one higher so that record 0 with tag 0 is not taken for an empty
        // slot: record 0 with tag 3 is 35, and (35 >> 5) - 1 gives 0.
        const std::uint32_t i = (index_[slot] >> 5) - 1;
        if (same_key(at(i), key, key_size_)) return i;
    }
    return none;
}

std::uint32_t StateTable::add(const std::uint8_t* key, std::uint64_t hash) {
    // With 4096 slots the 2868th record doubles the index. The slots left empty are what ends a
    // probe in find and place.
    if ((count_ + 1) * 10 > index_.size() * 7) grow();
    const auto i = static_cast<std::uint32_t>(count_);
    if ((i >> block_bits) >= blocks_.size())
        blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(stride_ << block_bits));
    std::uint8_t* r = at(i);
    std::memcpy(r, key, key_size_);
    // A new block is uninitialised, so the fields are cleared here. A parent of 0 means record 0,
    // not none, so a start state needs set_parent(none).
    std::memset(r + key_size_, 0, stride_ - key_size_);
    ++count_;
    place(i, hash);
    return i;
}

void StateTable::place(std::uint32_t i, std::uint64_t hash) {
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = hash & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = (i + 1) << 5 | static_cast<std::uint32_t>(hash >> 59);
}

void StateTable::grow() {
    index_.assign(index_.size() * 2, 0);
    for (std::uint32_t i = 0; i < count_; ++i) place(i, hash_of(at(i), crates_));
}

MovedCrate moved_crate(const std::uint8_t* before, const std::uint8_t* after, int crates) {
    // Both keys hold the crates in rising order: one merge finds the square
    // each has that the other lacks.
    MovedCrate m;
    // Before 2, 5, 9 and after 2, 6, 9: the 2s match, 5 is less than 6 and becomes from, 6 is less
    // than 9 and becomes to, the 9s match.
    for (int k = 0, j = 0; k < crates || j < crates;) {
        if (j == crates || (k < crates && before[k] < after[j]))
            m.from = before[k++];
        else if (k == crates || after[j] < before[k])
            m.to = after[j++];
        else
            ++k, ++j;
    }
    return m;
}

int StateTable::pushed_last(std::uint32_t i) const {
    const std::uint32_t up = parent(i);
    return up == none ? -1 : moved_crate(at(up), at(i), crates_).to;
}

// Blocks count in full however few records they hold.
std::size_t StateTable::bytes() const {
    return blocks_.size() * (stride_ << block_bits) + index_.size() * sizeof(std::uint32_t);
}

}  // namespace trulen::levels::solver
