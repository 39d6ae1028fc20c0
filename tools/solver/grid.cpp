// The room's squares as a graph and the one flood fill of the player's reach.
#include "solver/grid.h"

#include <algorithm>

namespace trulen::levels {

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
            if (nr < 0 || nr >= h || nc < 0 || nc >= w) return FloorProblem::Open;
            if (wall(nr, nc)) continue;
            const int cell = nr * w + nc;
            if (out.square_at[cell] >= 0) continue;
            if (out.size() >= max_squares) return FloorProblem::TooLarge;
            out.square_at[cell] = out.size();
            out.cell.push_back(cell);
        }
    }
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

Reach::Reach(const SquareGraph& floor, Walks walks)
    : floor_(floor),
      walks_(walks),
      seen_(static_cast<std::size_t>(floor.size()), 0),
      dist_(static_cast<std::size_t>(floor.size()), 0),
      queue_(static_cast<std::size_t>(floor.size()), 0) {}

template <bool distances>
int Reach::flood(const SquareSet& blocked, int from) {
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

int Reach::run(const SquareSet& blocked, int from) {
    return walks_ == Walks::Counted ? flood<true>(blocked, from) : flood<false>(blocked, from);
}

}  // namespace trulen::levels
