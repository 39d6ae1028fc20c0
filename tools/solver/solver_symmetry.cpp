// The room's symmetry group and the canonical key.
#include "solver/solver_symmetry.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace trulen::levels::solver {

// Finds the turns and reflections that carry the room onto itself, and uses them to replace a
// packed state by the least of its images. The constructor tries each map within the floor's
// bounding box and keeps those that fit as tables from square to square. canonical needs nothing
// but the key, while canonical_prepared reads the crate images that the last prepare left, so
// prepare must have run with that key's crates.
Symmetry::Symmetry(const SolverBoard& b, bool keep_player) : crates_(b.crate_count) {
    const SquareGraph& f = b.floor;
    const int n = f.size();
    int r0 = INT_MAX, r1 = -1, c0 = INT_MAX, c1 = -1;
    for (int cell : f.cell) {
        r0 = std::min(r0, cell / f.width), r1 = std::max(r1, cell / f.width);
        c0 = std::min(c0, cell % f.width), c1 = std::max(c1, cell % f.width);
    }
    const int h = r1 - r0 + 1, w = c1 - c0 + 1;
    // The seven maps other than the identity: a transpose (square boxes
    // only), then a flip of either axis.
    for (int k = 1; k < 8; ++k) {
        const bool transpose = (k & 4) != 0, flip_rows = (k & 1) != 0, flip_columns = (k & 2) != 0;
        if (transpose && h != w) continue;
        std::vector<std::uint8_t> map(static_cast<std::size_t>(n));
        bool fits = true;
        for (int s = 0; s < n && fits; ++s) {
            int y = f.cell[s] / f.width - r0, x = f.cell[s] % f.width - c0;
            // The swap comes before the flips, so k = 5 is a quarter turn: in a 4 by 4 box (0, 1)
            // becomes (1, 0), then (2, 0).
            if (transpose) std::swap(y, x);
            if (flip_rows) y = h - 1 - y;
            if (flip_columns) x = w - 1 - x;
            const int t = f.square_at[(y + r0) * f.width + x + c0];
            fits = t >= 0 && b.targets.test(s) == b.targets.test(t) && b.crates.test(s) == b.crates.test(t);
            if (fits) map[s] = static_cast<std::uint8_t>(t);
        }
        // Floor onto floor, one to one (n squares onto n): a bijection.
        if (fits && keep_player) fits = map[b.player] == b.player;
        if (fits) maps_.push_back(std::move(map));
    }
    scratch_.resize(static_cast<std::size_t>(crates_) + 1);
    images_.assign(maps_.size(), std::vector<std::uint8_t>(static_cast<std::size_t>(crates_)));
    original_.resize(scratch_.size());
}

void Symmetry::canonical(std::uint8_t* key) const {
    // Every map applied to the key as given: the images are its whole orbit.
    const auto size = static_cast<std::size_t>(crates_) + 1;
    // key is overwritten as soon as a smaller image turns up; mapping it again would stack one map
    // on another and could miss images.
    std::memcpy(original_.data(), key, size);
    for (const auto& map : maps_) {
        for (std::size_t k = 0; k < size; ++k) scratch_[k] = map[original_[k]];
        std::sort(scratch_.begin(), scratch_.begin() + crates_);
        if (std::memcmp(scratch_.data(), key, size) < 0) std::memcpy(key, scratch_.data(), size);
    }
}

// Needs exactly crates_ squares: the sort covers the whole row, so a shorter list would mix in
// squares from an earlier call.
void Symmetry::prepare(const std::vector<int>& crates) {
    for (std::size_t m = 0; m < maps_.size(); ++m) {
        for (std::size_t k = 0; k < crates.size(); ++k) images_[m][k] = maps_[m][crates[k]];
        std::sort(images_[m].begin(), images_[m].end());
    }
}

void Symmetry::canonical_prepared(std::uint8_t* key) const {
    const auto n = static_cast<std::size_t>(crates_);
    const std::uint8_t player = key[n];
    const std::uint8_t* best = nullptr;
    std::uint8_t best_player = player;
    for (std::size_t m = 0; m < maps_.size(); ++m) {
        const std::uint8_t* image = images_[m].data();
        const int order = std::memcmp(image, best ? best : key, n);
        const std::uint8_t p = maps_[m][player];
        // On equal crates the player decides: a map that swaps crates 3 and 7 leaves them as 3, 7
        // but may send the player from 9 to 4, which is less.
        if (order < 0 || (order == 0 && p < best_player)) best = image, best_player = p;
    }
    if (best) std::memcpy(key, best, n);
    key[n] = best_player;
}

}  // namespace trulen::levels::solver
