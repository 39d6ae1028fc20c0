// Conflicts of crates side by side, and the parity of the pushes.
#include "solver/solver_conflict.h"

namespace trulen::levels::solver {

Conflicts::Conflicts(const SolverBoard& b) : b_(b), row_of_(static_cast<std::size_t>(b.floor.size()), -1) {
    for (int s = 0; s < b.floor.size(); ++s) {
        const int cell = b.floor.cell[s];
        if ((cell / b.floor.width + cell % b.floor.width) % 2 != 0) odd_.set(s);
    }
    for (int t : b.target_list) places_odd_ += odd_.test(t) ? 1 : 0;
}

// Whether the crate of `row` on `square` waits for the crate on `other`
// when it is to end on `place` (the header's words).
bool Conflicts::waits(const Matcher& m, int row, int square, int place, int other) const {
    const int cost = m.cost(row, place);
    if (cost == 0) return true;
    const PushTable& table = m.table();
    const int piece = table.side(square, player_);
    for (int d = 0; d < 4; ++d) {
        const int ahead = b_.next(square, d), behind = b_.next(square, d ^ 1);
        // Not a first push of a fewest-push way: no floor on either side,
        // the player's square behind in another piece, or no push saved.
        if (ahead < 0 || behind < 0 || table.side(square, behind) != piece ||
            table.pushes(place, ahead, square) + 1 != cost)
            continue;
        if (ahead != other && behind != other) return false;
    }
    return true;
}

bool Conflicts::augment(int row, const std::vector<std::uint64_t>& allowed, std::uint64_t& seen) {
    for (std::uint64_t free = allowed[static_cast<std::size_t>(row)] & ~seen; free; free &= free - 1) {
        const int place = __builtin_ctzll(free);
        seen |= std::uint64_t{1} << place;
        int& holder = holder_[static_cast<std::size_t>(place)];
        if (holder < 0 || augment(holder, allowed, seen)) {
            holder = row;
            return true;
        }
    }
    return false;
}

// Whether each crate can take a place of its own among those allowed.
bool Conflicts::perfect(const std::vector<std::uint64_t>& allowed) {
    holder_.assign(allowed.size(), -1);
    for (int row = 0; row < static_cast<int>(allowed.size()); ++row) {
        std::uint64_t seen = 0;
        if (!augment(row, allowed, seen)) return false;
    }
    return true;
}

int Conflicts::extra(const Matcher& m, const std::vector<int>& rows, const SquareSet& crates, int player) {
    const int n = b_.crate_count;
    if (n < 2 || n > max_crates) return 0;
    player_ = player;
    place_of_.assign(static_cast<std::size_t>(n), -1);
    for (int j = 0; j < n; ++j) place_of_[static_cast<std::size_t>(m.row_of(j))] = j;
    for (int i = 0; i < n; ++i) row_of_[static_cast<std::size_t>(rows[static_cast<std::size_t>(i)])] = i;
    int found = 0;
    bool built = false;
    for (int a = 0; a < n && found == 0; ++a) {
        const int sa = rows[static_cast<std::size_t>(a)];
        for (int d = 0; d < 4 && found == 0; ++d) {
            const int sb = b_.next(sa, d);
            if (sb < 0 || !crates.test(sb)) continue;
            const int c = row_of_[static_cast<std::size_t>(sb)];
            if (c < a) continue;  // each pair once
            const int pa = place_of_[static_cast<std::size_t>(a)], pc = place_of_[static_cast<std::size_t>(c)];
            if (!waits(m, a, sa, pa, sb) || !waits(m, c, sb, pc, sa) || (m.cost(a, pa) == 0 && m.cost(c, pc) == 0))
                continue;
            // The matching found has the conflict: is there one of its cost
            // without it?
            if (!built) {
                built = true;
                tight_.assign(static_cast<std::size_t>(n), 0);
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j)
                        if (m.tight(i, j)) tight_[static_cast<std::size_t>(i)] |= std::uint64_t{1} << j;
            }
            std::uint64_t wait_a = 0, wait_c = 0, zero_a = 0, zero_c = 0;
            for (int j = 0; j < n; ++j) {
                const std::uint64_t bit = std::uint64_t{1} << j;
                if ((tight_[static_cast<std::size_t>(a)] & bit) && waits(m, a, sa, j, sb)) wait_a |= bit;
                if ((tight_[static_cast<std::size_t>(c)] & bit) && waits(m, c, sb, j, sa)) wait_c |= bit;
                if (m.cost(a, j) == 0) zero_a |= bit;
                if (m.cost(c, j) == 0) zero_c |= bit;
            }
            auto with = [&](std::uint64_t only_a, std::uint64_t only_c) {
                allowed_ = tight_;
                allowed_[static_cast<std::size_t>(a)] &= only_a;
                allowed_[static_cast<std::size_t>(c)] &= only_c;
                return perfect(allowed_);
            };
            if (with(~wait_a, ~std::uint64_t{0}) || with(~std::uint64_t{0}, ~wait_c) ||
                ((zero_a & tight_[static_cast<std::size_t>(a)]) != 0 &&
                 (zero_c & tight_[static_cast<std::size_t>(c)]) != 0 && with(zero_a, zero_c)))
                continue;
            found = 2;
        }
    }
    for (int s : rows) row_of_[static_cast<std::size_t>(s)] = -1;
    return found;
}

}  // namespace trulen::levels::solver
