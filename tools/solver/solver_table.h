// The transposition table: every state a search has stored, packed.
//
// A state is its crates as their square numbers in rising order (one byte
// each), the player's square, and what the search keeps of it: its parent
// (the state it was reached from), its depth (the pushes from the start, or on
// the backward side of the moves search the pulls from the solved position),
// its walks so far (the moves search's; the push search counts none and
// leaves them 0), its bound and whether it is closed.
//
// Keeps true:
// 1. One record per key: find answers the record stored under a key or none,
//    add is only called for a key not stored yet.
// 2. A record never moves (records sit in fixed blocks, so a full table never
//    copies them): a record number stays valid for the whole search, and a
//    parent link is a record number.
// 3. The index holds every record: it is rebuilt from the records' keys when
//    it grows, at most 70 % full.
//
// A slot of the open-addressing index is 32 bits: the record's number and
// five bits of the Zobrist key, so that most probes that miss never touch a
// record and each probe is one memory access. With sixteen crates a state
// costs 28 bytes of record and about 6 of index.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "solver/grid.h"

namespace trulen::levels::solver {

// A state's key: the crates' squares in rising order, then the player's.
void pack_state(const SquareSet& crates, int player, std::uint8_t* key);
inline void pack_state(const SquareSet& crates, int player, std::vector<std::uint8_t>& key) {
    pack_state(crates, player, key.data());
}
// The crates of a key, as a set and as their squares in rising order.
void unpack_state(const std::uint8_t* key, int crates, SquareSet& set, std::vector<int>& rows);

// The push between two keys' crates (one crate moved): the square it left and
// the square it went to, -1 for either that is not there.
struct MovedCrate {
    int from = -1, to = -1;
};
MovedCrate moved_crate(const std::uint8_t* before, const std::uint8_t* after, int crates);

// Zobrist keys of a crate and of the player on a square.
std::uint64_t crate_key(int square);
std::uint64_t player_key(int square);

class StateTable {
public:
    static constexpr std::uint32_t none = UINT32_MAX;
    // Record numbers have 27 bits in a slot.
    static constexpr std::size_t max_records = (std::size_t{1} << 27) - 2;
    // The largest depth, walks or bound a record holds: sixteen bits each.
    static constexpr int max_field = 0xFFFF;
    // What one bucket of open states costs before its first entry: a
    // std::deque's object, its map and its first block of 512 bytes.
    static constexpr std::size_t empty_bucket_bytes = 640;

    explicit StateTable(int crates);

    // The key is crates + 1 bytes: the crates' squares, then the player's.
    std::uint32_t find(const std::uint8_t* key, std::uint64_t hash) const;
    std::uint32_t add(const std::uint8_t* key, std::uint64_t hash);
    // The index slot is a cache miss more often than not: ask for it early.
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&index_[hash & (index_.size() - 1)]); }

    const std::uint8_t* key(std::uint32_t i) const { return at(i); }
    std::uint32_t parent(std::uint32_t i) const { return load<std::uint32_t>(i, 0); }
    int depth(std::uint32_t i) const { return load<std::uint16_t>(i, 4); }
    int walks(std::uint32_t i) const { return load<std::uint16_t>(i, 6); }
    int bound(std::uint32_t i) const { return load<std::uint16_t>(i, 8); }
    bool closed(std::uint32_t i) const { return load<std::uint8_t>(i, 10) != 0; }
    void set_parent(std::uint32_t i, std::uint32_t v) { store(i, 0, v); }
    void set_depth(std::uint32_t i, int v) { store(i, 4, static_cast<std::uint16_t>(v)); }
    void set_walks(std::uint32_t i, int v) { store(i, 6, static_cast<std::uint16_t>(v)); }
    void set_bound(std::uint32_t i, int v) { store(i, 8, static_cast<std::uint16_t>(v)); }
    void close(std::uint32_t i) { store(i, 10, std::uint8_t{1}); }
    void reopen(std::uint32_t i) { store(i, 10, std::uint8_t{0}); }

    // The square of the crate that state i has and its parent lacks (the
    // crate pushed last), -1 for a state without a parent.
    int pushed_last(std::uint32_t i) const;

    std::size_t size() const { return count_; }
    std::size_t bytes() const;
    static std::uint64_t hash_of(const std::uint8_t* key, int crates);

private:
    static constexpr int block_bits = 16;
    std::uint8_t* at(std::uint32_t i) const {
        return blocks_[i >> block_bits].get() + static_cast<std::size_t>(i & ((1u << block_bits) - 1)) * stride_;
    }
    template <class T>
    T load(std::uint32_t i, int offset) const {
        T v;
        std::memcpy(&v, at(i) + key_size_ + offset, sizeof v);
        return v;
    }
    template <class T>
    void store(std::uint32_t i, int offset, T v) {
        std::memcpy(at(i) + key_size_ + offset, &v, sizeof v);
    }
    void place(std::uint32_t i, std::uint64_t hash);
    void grow();

    int crates_;
    std::size_t key_size_, stride_;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::size_t count_ = 0;
    std::vector<std::uint32_t> index_;  // (record number + 1) << 5 | the key's top five bits, 0 for an empty slot
};

}  // namespace trulen::levels::solver
