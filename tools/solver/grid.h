// Squares of a walled room as a graph, and the player's reach over it.
//
// The level tool thinks of a room as its floor squares, numbered 0..n-1 in
// the order a flood from one square finds them, each with its neighbour in
// four slots, one per direction (up, down, left, right; slot d ^ 1 is across
// from slot d). Sets of squares are fixed bit sets, and one flood fill
// answers where the player can walk, how far, and the lowest square of that
// region (the region's name when only the region matters; a flood for the
// region alone spreads by whole grid rows). The solver and the generator
// both work on this graph.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

namespace trulen::levels {

// A closed 19 x 16 room has at most 17 x 14 inner squares.
constexpr int max_squares = 256;

// A neighbour's slot is an index, not a Direction: this order makes d ^ 1
// the slot across, which the searches use at every push and pull.
inline constexpr int slot_up = 0, slot_down = 1, slot_left = 2, slot_right = 3;
constexpr Direction direction_of_slot(int d) {
    constexpr Direction of[4] = {Direction::Up, Direction::Down, Direction::Left, Direction::Right};
    return of[d & 3];
}

struct SquareSet {
    std::array<std::uint64_t, 4> w{};
    bool test(int i) const { return (w[i >> 6] >> (i & 63)) & 1; }
    void set(int i) { w[i >> 6] |= std::uint64_t{1} << (i & 63); }
    void reset(int i) { w[i >> 6] &= ~(std::uint64_t{1} << (i & 63)); }
    bool operator==(const SquareSet&) const = default;
    SquareSet& operator|=(const SquareSet& o) {
        for (std::size_t k = 0; k < 4; ++k) w[k] |= o.w[k];
        return *this;
    }
    int count() const {
        int n = 0;
        for (std::uint64_t x : w) n += __builtin_popcountll(x);
        return n;
    }
    template <class F>
    void each(F&& f) const {
        for (int k = 0; k < 4; ++k)
            for (std::uint64_t x = w[k]; x; x &= x - 1) f(k * 64 + __builtin_ctzll(x));
    }
};

// The one hash of a set of squares, with a number beside it (a player's
// square, or 0): every bit of the set reaches the low bits, which the tables
// probe by.
inline std::uint64_t hash_squares(const SquareSet& s, std::uint64_t with) {
    std::uint64_t h = with * 0x9E3779B97F4A7C15ULL;
    for (std::uint64_t x : s.w) h = (h ^ x) * 0xBF58476D1CE4E5B9ULL + (h >> 29);
    return h ^ (h >> 32);
}

// The floor squares and their neighbours (the game's cell code `Floor` is one
// cell's content; this is the whole room's floor as a graph).
struct SquareGraph {
    int width = 0, height = 0;                      // of the grid the squares come from
    std::vector<int> cell;                          // grid cell (row * width + column) of each square
    std::vector<int> square_at;                     // square of each grid cell, -1 for none
    std::vector<std::array<std::int16_t, 4>> next;  // neighbour square per slot, -1 for a wall
    int size() const { return static_cast<int>(cell.size()); }
};

enum class FloorProblem { None, Open, TooLarge };

// The floor reachable from grid cell `start` through cells that are not '#'
// in `rows` (short rows end in floor). Open when that floor touches the
// grid's edge; square 0 is `start`.
FloorProblem flood_floor(const std::vector<std::string>& rows, int start_row, int start_column, SquareGraph& out);

// The player's reach: one flood from a square around blocking crates. Keeps
// its marks until the next run, so a caller may ask about any square
// afterwards. Where the walks are counted it is breadth first, with each
// square's distance and the order found. A search that counts no walks
// (Walks::Uncounted) needs only the region: it floods whole grid rows at
// once, as bit masks (a row's seeds spread along its runs of free squares,
// then into the rows above and below, until no row changes), and names the
// region by its lowest square from tables of each row's bytes.
class Reach {
public:
    enum class Walks { Counted, Uncounted };
    explicit Reach(const SquareGraph& floor, Walks walks = Walks::Counted);
    // Floods from `from`; answers the lowest square reached.
    int run(const SquareSet& blocked, int from);
    bool reached(int s) const { return by_rows_ ? (reached_[row_[s]] >> column_[s] & 1) != 0 : seen_[s] == stamp_; }
    // The squares of the room neither in `blocked` nor reached.
    SquareSet unreached(const SquareSet& blocked) const;
    // These three only where the walks are counted.
    int distance(int s) const { return dist_[s]; }
    // Reached squares in the order found (nearest first).
    const std::vector<std::uint8_t>& order() const { return queue_; }
    int count() const { return tail_; }

private:
    template <bool distances>
    int flood(const SquareSet& blocked, int from);
    int flood_rows(const SquareSet& blocked, int from);

    const SquareGraph& floor_;
    Walks walks_;
    std::vector<std::uint32_t> seen_;
    std::vector<std::uint16_t> dist_;
    std::vector<std::uint8_t> queue_;
    std::uint32_t stamp_ = 0;
    int tail_ = 0;
    // By rows (grids up to 64 wide and 62 high): rows are numbered from 1,
    // with an empty row above and below so that every row has two
    // neighbours; lowest_ is [(row * bytes_per_row_ + byte) * 256 + its
    // bits]: the lowest square there, 255 for none.
    bool by_rows_ = false;
    int bytes_per_row_ = 0;
    std::vector<std::uint8_t> row_, column_;  // of each square
    std::vector<std::uint64_t> floor_rows_, open_, reached_;
    std::vector<std::uint8_t> lowest_;
};

}  // namespace trulen::levels
