// Finding the corral whose fence has the fewest pushes to try, and the
// search of a fence's crates alone.
#include "solver/solver_corral.h"

#include <algorithm>
#include <functional>

namespace trulen::levels::solver {

// Judges a position by the floor the player cannot reach. examine() floods that floor into
// regions, joins those linked by fence pushes and keeps the corral with the fewest live pushes.
// dead_fence() floods only small pieces and hands each complete fence to never_stored(), which
// searches those crates alone and remembers the answer in known_. Both get their pieces from
// flood() through area_, label_ and stamp_, so area_ must be read before the next flood.
// never_stored() floods the player's walks into reach_, apart from the reach the caller passes in,
// and leaves the labels alone.
Corrals::Corrals(const SolverBoard& b, int limit)
    : b_(b),
      sub_limit_(limit),
      label_(static_cast<std::size_t>(b.floor.size()), 0),
      deadlocks_(b),
      reach_(b.floor, Reach::Walks::Uncounted),
      nearest_(static_cast<std::size_t>(b.floor.size()), far) {
    for (const std::vector<int>& dist : b.push_distance)
        for (int s = 0; s < b.floor.size(); ++s) nearest_[s] = std::min(nearest_[s], dist[s]);
}

Corrals::Verdict Corrals::examine(const SquareSet& crates, const Reach& reach, SquareSet& fence, SquareSet& inside) {
    const int n = b_.floor.size();
    // Every piece of free floor the player cannot reach, with its fence.
    const std::uint32_t first = stamp_ + 1;
    regions_.clear();
    reach.unreached(crates).each([&](int start) {
        // Labels below `first` come from earlier calls, so label_ needs no clearing between them.
        if (label_[start] >= first) return;
        Region r;
        r.fence = flood(start, crates, static_cast<std::size_t>(n));
        for (int s : area_) {
            r.area.set(s);
            r.open_goal = r.open_goal || b_.targets.test(s);
        }
        regions_.push_back(r);
    });
    // Each flood took the next stamp and added one region, so the difference is an index: with
    // `first` at 8, a square labelled 10 lies in regions_[2]. This holds only for free squares the
    // player cannot reach.
    auto region_of = [&](int s) { return static_cast<int>(label_[s] - first); };
    int best = -1;
    for (std::size_t seed = 0; seed < regions_.size(); ++seed) {
        // Grow the corral by the regions its fence pushes come from or go to
        // until its fence has none that leave it, or give it up.
        SquareSet area = regions_[seed].area, around = regions_[seed].fence;
        bool open_goal = regions_[seed].open_goal;
        bool usable = true, grown = true;
        int pushes = 0;
        while (usable && grown) {
            grown = false;
            // The count starts over after each join, since the wider fence brings new crates and a
            // square outside before may now be inside.
            pushes = 0;
            around.each([&](int c) {
                if (!usable || grown) return;
                for (int d = 0; d < 4 && usable && !grown; ++d) {
                    const int behind = b_.next(c, d ^ 1), to = b_.next(c, d);
                    // With `behind` in the corral the player would have to stand inside it, so
                    // this push cannot be the first on the fence.
                    if (behind < 0 || to < 0 || area.test(behind)) continue;
                    if (crates.test(behind)) {
                        usable = around.test(behind);  // a fence crate moves only by a fence push
                        continue;
                    }
                    // A push from or into another piece of unreached floor:
                    // the two are one corral.
                    int other = -1;
                    if (!reach.reached(behind))
                        other = region_of(behind);
                    else if (!crates.test(to) && !area.test(to) && !reach.reached(to))
                        other = region_of(to);
                    if (other >= 0) {
                        const Region& o = regions_[other];
                        area |= o.area;
                        around |= o.fence;
                        open_goal = open_goal || o.open_goal;
                        grown = true;
                        continue;
                    }
                    // A fence crate ahead blocks this push until some fence push is made; any
                    // other crate could be moved away from outside and open it, so the corral is
                    // given up.
                    if (crates.test(to)) {
                        usable = around.test(to);
                        continue;
                    }
                    if (!area.test(to)) {
                        usable = false;  // a push out to where the player walks
                        continue;
                    }
                    // A push onto a dead square leaves the corral usable but counts for nothing,
                    // so a fence with only such pushes ends at 0.
                    pushes += b_.is_live(to) ? 1 : 0;
                }
            });
        }
        if (!usable) continue;
        // A corral without a free storage place, its fence crates all on theirs, may stay shut: 0
        // pushes there is no deadlock.
        bool needed = open_goal;
        around.each([&](int c) { needed = needed || !b_.targets.test(c); });
        if (!needed) continue;
        if (pushes == 0) return Verdict::Deadlock;
        // Ties keep the corral found first, so a union grown again from another of its pieces
        // changes nothing. Under AnyPush, `fence` and `inside` stay as the caller gave them.
        if (best < 0 || pushes < best) {
            best = pushes;
            fence = around;
            inside = area;
        }
    }
    return best < 0 ? Verdict::AnyPush : Verdict::OnlyInto;
}

SquareSet Corrals::flood(int start, const SquareSet& crates, std::size_t most) {
    const std::uint32_t me = ++stamp_;
    area_.assign(1, start);
    label_[start] = me;
    SquareSet fence;
    // A piece larger than `most` ends above it, which is how dead_fence() tells a flood cut short:
    // with 24 it stops at 25 squares or a few more.
    for (std::size_t k = 0; k < area_.size() && area_.size() <= most; ++k)
        for (int d = 0; d < 4; ++d) {
            const int t = b_.next(area_[k], d);
            if (t < 0) continue;
            if (crates.test(t)) {
                fence.set(t);
            } else if (label_[t] != me) {
                label_[t] = me;
                area_.push_back(t);
            }
        }
    return fence;
}

bool Corrals::dead_fence(const SquareSet& crates, const Reach& reach, int region, int moved) {
    const int n = b_.floor.size();
    const std::uint32_t first = stamp_ + 1;
    for (int k = 0; k < (moved < 0 ? n : 4); ++k) {
        // Only the squares next to the crate pushed last start a corral.
        const int start = moved < 0 ? k : b_.next(moved, k);
        if (start < 0 || crates.test(start) || reach.reached(start) || label_[start] >= first) continue;
        const SquareSet fence = flood(start, crates, max_area);
        // The size is tested first because a flood cut short may have missed part of the fence.
        if (area_.size() <= max_area && never_stored(fence, region)) return true;
    }
    return false;
}

bool Corrals::never_stored(const SquareSet& crates, int player) {
    auto home = [&](const SquareSet& c) {
        for (std::size_t k = 0; k < c.w.size(); ++k)
            if ((c.w[k] & ~b_.targets.w[k]) != 0) return false;
        return true;
    };
    if (home(crates)) return false;
    const Position asked{crates, player};
    if (const std::uint8_t a = known_.find(asked); a != unknown) return a == answer_dead;
    const Position root{crates, reach_.run(crates, player)};
    if (root.player != player)
        if (const std::uint8_t a = known_.find(root); a != unknown) {
            // Kept under the asked square too, so the same question needs no flood next time.
            known_.put(asked, a);
            return a == answer_dead;
        }
    // Best first by the pushes each crate needs at least: a live fence is
    // most often shown live soon.
    std::size_t mask = 15;
    while (mask < 4 * static_cast<std::size_t>(sub_limit_)) mask = 2 * mask + 1;
    // With a limit of 16 the mask goes 15, 31, 63, 127, giving 128 slots for at most 16 positions,
    // so put() never has to grow or empty this table during a search.
    met_.reset(mask + 1);
    seen_.clear();
    auto add = [&](const Position& p) {
        if (met_.find(p) != unknown) return false;
        // The value only marks the position as met; it does not say that it is live.
        met_.put(p, answer_live);
        seen_.push_back(p);
        return true;
    };
    auto cost = [&](const SquareSet& c) {
        int sum = 0;
        c.each([&](int s) { sum += nearest_[s]; });
        return sum;
    };
    using Item = std::pair<int, std::uint32_t>;
    std::vector<Item> open;
    add(root);
    open.emplace_back(cost(crates), 0);
    bool dead = true;
    while (!open.empty() && dead) {
        // std::greater puts the lowest cost on top and, among equals, the position met first.
        std::pop_heap(open.begin(), open.end(), std::greater<Item>{});
        // A copy, because add() may move the storage of seen_ while this position is expanded.
        const Position at = seen_[open.back().second];
        open.pop_back();
        reach_.run(at.crates, at.player);
        at.crates.each([&](int s) {
            for (int d = 0; d < 4 && dead; ++d) {
                const int behind = b_.next(s, d ^ 1), to = b_.next(s, d);
                if (behind < 0 || to < 0 || !reach_.reached(behind) || at.crates.test(to) || !b_.is_live(to)) continue;
                SquareSet child = at.crates;
                child.reset(s);
                child.set(to);
                if (deadlocks_.frozen_off_target(to, child)) continue;
                // The player stands where the crate stood: his region is named
                // by that square, unflooded (a position met twice under two
                // names is only searched twice).
                const Position next{child, s};
                const std::uint8_t a = known_.find(next);
                // The limit is tested before add(): once 16 positions are stored under a limit of
                // 16, the next child to get here ends the search, even one met before.
                if (home(child) || a == answer_live || seen_.size() >= static_cast<std::size_t>(sub_limit_)) {
                    dead = false;  // stored, known to be live, or too large to tell
                    continue;
                }
                // A child known to be dead need not be searched again, and leaving it out cannot
                // hide a solution.
                if (a == answer_dead || !add(next)) continue;
                open.emplace_back(cost(child), static_cast<std::uint32_t>(seen_.size() - 1));
                std::push_heap(open.begin(), open.end(), std::greater<Item>{});
            }
        });
    }
    if (!dead) {
        // A search cut short is kept as live too, so here live means no more than not shown dead,
        // and the search is not repeated while the entry lasts.
        known_.put(root, answer_live);
        known_.put(asked, answer_live);
        return false;
    }
    // Every position this search met reaches only positions it met.
    for (const Position& p : seen_) known_.put(p, answer_dead);
    known_.put(asked, answer_dead);
    return true;
}

std::uint8_t Corrals::PositionTable::find(const Position& p) const {
    if (slots_.empty()) return 0;
    const std::size_t mask = slots_.size() - 1;
    // The probe ends because put() keeps at least half of the slots empty.
    for (std::size_t i = slot_of(p) & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.value == 0) return 0;
        if (s.player == p.player && s.crates == p.crates) return s.value;
    }
}

void Corrals::PositionTable::reset(std::size_t slots) {
    slots_.assign(slots, Slot{});
    used_ = 0;
}

void Corrals::PositionTable::put(const Position& p, std::uint8_t value) {
    // At most half full: 4096 slots take 2048 entries, and the next put doubles them to 8192.
    if (2 * (used_ + 1) > slots_.size()) {
        if (slots_.size() >= most) {
            std::fill(slots_.begin(), slots_.end(), Slot{});
        } else {
            std::vector<Slot> old(std::max<std::size_t>(4096, 2 * slots_.size()));
            old.swap(slots_);
            // The count restarts before the old entries go back in; the new table is at least
            // twice as large, so these calls do not grow it again.
            used_ = 0;
            for (const Slot& s : old)
                if (s.value != 0) put(Position{s.crates, s.player}, s.value);
        }
        used_ = 0;
        for (const Slot& s : slots_) used_ += s.value != 0;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot_of(p) & mask;
    for (; slots_[i].value != 0; i = (i + 1) & mask)
        if (slots_[i].player == p.player && slots_[i].crates == p.crates) break;
    // An entry already there is overwritten, so only a slot that was empty raises the count.
    if (slots_[i].value == 0) ++used_;
    slots_[i] = Slot{p.crates, static_cast<std::int16_t>(p.player), value};
}

}  // namespace trulen::levels::solver
