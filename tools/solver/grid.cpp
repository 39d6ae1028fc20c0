// The room's squares as a graph and the one flood fill of the player's reach.
#include "solver/grid.h"

#include <algorithm>

namespace trulen::levels {

// Numbers the floor breadth first: `out.cell` is both the result and the queue, so square 0 is the
// start and a square's number is its place in the order found. The start is taken as floor
// whatever its character. On Open or TooLarge the graph is left partly filled, with `next` empty.
FloorProblem flood_floor(const std::vector<std::string>& rows, int start_row, int start_column, SquareGraph& out) {
    const int h = static_cast<int>(rows.size());
    int w = 0;
    for (const auto& row : rows) w = std::max(w, static_cast<int>(row.size()));
    auto wall = [&](int r, int c) {
        const std::string& row = rows[r];
        return c < static_cast<int>(row.size()) && row[c] == '#';
    };
    out = SquareGraph{};
    out.width = w;
    out.height = h;
    out.square_at.assign(static_cast<std::size_t>(h * w), -1);
    if (start_row < 0 || start_row >= h || start_column < 0 || start_column >= w) return FloorProblem::Open;
    out.cell.push_back(start_row * w + start_column);
    out.square_at[out.cell[0]] = 0;
    for (std::size_t k = 0; k < out.cell.size(); ++k) {
        const int r = out.cell[k] / w, c = out.cell[k] % w;
        for (int d = 0; d < 4; ++d) {
            const Step step = step_of(direction_of_slot(d));
            const int nr = r + step.row, nc = c + step.column;
            // A floor square with a neighbour outside the grid means the room is not closed.
            // Passing this for every square is what lets the loop below look up neighbours without
            // bounds checks.
            if (nr < 0 || nr >= h || nc < 0 || nc >= w) return FloorProblem::Open;
            if (wall(nr, nc)) continue;
            const int cell = nr * w + nc;
            if (out.square_at[cell] >= 0) continue;
            // Keeps every number within 0..255, so that it fits a SquareSet and the one-byte queue
            // of Reach.
            if (out.size() >= max_squares) return FloorProblem::TooLarge;
            out.square_at[cell] = out.size();
            out.cell.push_back(cell);
        }
    }
    // Neighbours wait until all squares are numbered, since a neighbour may be found later than
    // the square itself. Walls were never numbered, so they read as -1.
    out.next.assign(out.cell.size(), {-1, -1, -1, -1});
    for (int i = 0; i < out.size(); ++i) {
        const int cell = out.cell[i];
        for (int d = 0; d < 4; ++d) {
            const Step step = step_of(direction_of_slot(d));
            out.next[i][d] = static_cast<std::int16_t>(out.square_at[cell + step.row * w + step.column]);
        }
    }
    return FloorProblem::None;
}

// Holds the graph by reference: it must outlive this object and keep its squares, as the tables
// here are built from it once.
Reach::Reach(const SquareGraph& floor, Walks walks)
    : floor_(floor),
      walks_(walks),
      seen_(static_cast<std::size_t>(floor.size()), 0),
      dist_(static_cast<std::size_t>(floor.size()), 0),
      queue_(static_cast<std::size_t>(floor.size()), 0) {
    // A grid row must fit one 64-bit word, and the rows with their two empty borders must fit the
    // bits of `pending` in flood_rows.
    by_rows_ = walks == Walks::Uncounted && floor.width <= 64 && floor.height + 2 <= 64 && floor.size() > 0;
    if (!by_rows_) return;
    const auto rows = static_cast<std::size_t>(floor.height + 2);
    bytes_per_row_ = (floor.width + 7) / 8;
    row_.resize(static_cast<std::size_t>(floor.size()));
    column_.resize(row_.size());
    floor_rows_.assign(rows, 0);
    open_.assign(rows, 0);
    reached_.assign(rows, 0);
    lowest_.assign(rows * static_cast<std::size_t>(bytes_per_row_) * 256, 255);
    for (int s = 0; s < floor.size(); ++s) {
        const int row = floor.cell[s] / floor.width + 1, column = floor.cell[s] % floor.width;
        row_[s] = static_cast<std::uint8_t>(row);
        column_[s] = static_cast<std::uint8_t>(column);
        floor_rows_[row] |= std::uint64_t{1} << column;
        const std::size_t at = (static_cast<std::size_t>(row) * bytes_per_row_ + column / 8) * 256;
        // Enters the square under each byte pattern that contains its column, keeping the minimum.
        // Column 10 is bit 2 of byte 1, so it touches the 128 patterns with that bit set.
        for (int bits = 0; bits < 256; ++bits)
            if ((bits >> (column % 8)) & 1)
                lowest_[at + bits] = std::min(lowest_[at + bits], static_cast<std::uint8_t>(s));
    }
}

int Reach::run(const SquareSet& blocked, int from) {
    if (by_rows_) return flood_rows(blocked, from);
    return walks_ == Walks::Counted ? flood<true>(blocked, from) : flood<false>(blocked, from);
}

namespace {

// The runs of set bits of `free` that hold a bit of `seeds` (seeds within
// free): upwards by the carries of one addition, which run from a run's
// lowest seed to its top; downwards by doubling shifts.
std::uint64_t fill_runs(std::uint64_t seeds, std::uint64_t free, int width) {
    // With free 01110 and seed 00100 the sum is 10010; the xors leave the carries 11000, the mask
    // cuts the one past the run's top, and the seed joins in: 01100.
    std::uint64_t filled = (((free + seeds) ^ free ^ seeds) & free) | seeds, through = free;
    for (int shift = 1; shift < width; shift <<= 1) {
        filled |= through & (filled >> shift);
        // A bit stays in `through` only if the next squares above it are free too, twice as many
        // each round, so a shift cannot jump a gap. In the example, shift 1 completes 01110.
        through &= through >> shift;
    }
    return filled;
}

}  // namespace

int Reach::flood_rows(const SquareSet& blocked, int from) {
    std::copy(floor_rows_.begin(), floor_rows_.end(), open_.begin());
    blocked.each([&](int s) { open_[row_[s]] &= ~(std::uint64_t{1} << column_[s]); });
    // The flood starts on `from` even where it is blocked, as the breadth-first one does.
    const int start = row_[from];
    open_[start] |= std::uint64_t{1} << column_[from];
    std::fill(reached_.begin(), reached_.end(), 0);
    const int width = floor_.width, last = floor_.height;
    reached_[start] = fill_runs(std::uint64_t{1} << column_[from], open_[start], width);
    // The rows to look at again, as bits: the lowest first.
    const std::uint64_t rows = ((std::uint64_t{1} << last) - 1) << 1;
    // 5 is binary 101: the rows just below and above `start` in number. For start 1 that gives
    // rows 0 and 2, and the mask drops the border row 0.
    std::uint64_t pending = (std::uint64_t{5} << (start - 1)) & rows;
    while (pending != 0) {
        const int row = __builtin_ctzll(pending);
        pending &= pending - 1;
        // Only squares not yet reached count as seeds, so a row is refilled only when it grows;
        // this is what ends the loop.
        const std::uint64_t seeds = (reached_[row - 1] | reached_[row + 1]) & open_[row] & ~reached_[row];
        if (seeds == 0) continue;
        reached_[row] = fill_runs(reached_[row] | seeds, open_[row], width);
        // A row that grew may open new squares in either neighbour, even one already handled, as
        // in a winding corridor.
        pending |= (std::uint64_t{5} << (row - 1)) & rows;
    }
    // Squares are numbered in flood order, not by position, so the lowest may lie in any row.
    // Starting from `from` also makes the table's 255 for "none" harmless, as no square is higher.
    int first = from;
    for (int row = 1; row <= last; ++row)
        for (std::uint64_t bits = reached_[row]; bits != 0;) {
            const int byte = __builtin_ctzll(bits) / 8;
            const std::size_t at = (static_cast<std::size_t>(row) * bytes_per_row_ + byte) * 256;
            first = std::min<int>(first, lowest_[at + ((bits >> (8 * byte)) & 255)]);
            bits &= ~(std::uint64_t{255} << (8 * byte));
        }
    return first;
}

// Describes the latest run, so `blocked` should be the set given to it.
SquareSet Reach::unreached(const SquareSet& blocked) const {
    SquareSet out;
    if (!by_rows_) {
        for (int s = 0; s < floor_.size(); ++s)
            if (!blocked.test(s) && !reached(s)) out.set(s);
        return out;
    }
    // Most of the room is reached: only the rows' other squares are looked at.
    for (int row = 1; row <= floor_.height; ++row)
        for (std::uint64_t bits = floor_rows_[row] & ~reached_[row]; bits != 0; bits &= bits - 1) {
            // Row numbers here are one ahead of the grid's because of the empty border row.
            const int s = floor_.square_at[(row - 1) * floor_.width + __builtin_ctzll(bits)];
            if (!blocked.test(s)) out.set(s);
        }
    return out;
}

// Each square enters the queue at most once, so the queue never outgrows the floor. Entries from
// `tail_` on are left over from earlier runs; only the first count() belong to this one.
template <bool distances>
int Reach::flood(const SquareSet& blocked, int from) {
    // A new stamp makes all earlier marks stale at once, without clearing `seen_`.
    ++stamp_;
    int head = 0, first = from;
    tail_ = 0;
    queue_[tail_++] = static_cast<std::uint8_t>(from);
    seen_[from] = stamp_;
    dist_[from] = 0;
    while (head < tail_) {
        const int s = queue_[head++];
        for (int d = 0; d < 4; ++d) {
            const int t = floor_.next[s][d];
            if (t < 0 || seen_[t] == stamp_ || blocked.test(t)) continue;
            seen_[t] = stamp_;
            if constexpr (distances) dist_[t] = static_cast<std::uint16_t>(dist_[s] + 1);
            queue_[tail_++] = static_cast<std::uint8_t>(t);
            if (t < first) first = t;
        }
    }
    return first;
}

}  // namespace trulen::levels
