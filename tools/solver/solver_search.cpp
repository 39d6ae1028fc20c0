// The A* search by the player's reach.
#include "solver/solver_search.h"

#include <algorithm>
#include <new>

namespace trulen::levels::solver {

Search::Search(const SolverBoard& b, GroupPushes& groups, const SolveLimits& limits,
               std::chrono::steady_clock::time_point deadline, Order order)
    : b_(b),
      limits_(limits),
      order_(order),
      deadline_(deadline),
      matcher_(b),
      deadlocks_(b),
      corrals_(b),
      gates_(b),
      conflicts_(b),
      asides_(b),
      groups_(groups),
      table_(b.crate_count),
      parent_reach_(b.floor, Reach::Walks::Uncounted),
      child_reach_(b.floor, Reach::Walks::Uncounted),
      key_(static_cast<std::size_t>(b.crate_count) + 1) {}

void Search::queue(std::uint32_t index) {
    const auto pushes = static_cast<std::size_t>(table_.depth(index));
    const std::size_t f = pushes + static_cast<std::size_t>(table_.bound(index));
    if (f >= open_.size()) open_.resize(f + 1);
    if (pushes >= open_[f].size()) open_[f].resize(pushes + 1);
    open_[f][pushes].push_back(index);
    lowest_ = std::min(lowest_, f);
    ++open_entries_;
}

bool Search::pop(std::uint32_t& index) {
    for (; lowest_ < open_.size(); ++lowest_) {
        auto& by_pushes = open_[lowest_];
        while (!by_pushes.empty()) {
            std::deque<std::uint32_t>& bucket = by_pushes.back();
            const auto pushes = static_cast<int>(by_pushes.size() - 1);
            while (!bucket.empty()) {
                const std::uint32_t i = bucket.front();
                bucket.pop_front();
                --open_entries_;
                if (!table_.closed(i) && table_.depth(i) == pushes) {
                    index = i;
                    return true;
                }
            }
            by_pushes.pop_back();
        }
    }
    return false;
}

void Search::note_bytes() {
    peak_bytes_ = std::max(peak_bytes_, table_.bytes() + open_entries_ * sizeof(std::uint32_t) +
                                            open_.size() * StateTable::empty_bucket_bytes + matcher_.bytes() +
                                            corrals_.bytes() + lifted_.capacity());
}

Outcome Search::run(std::uint64_t pause_at) {
    // A search that outgrows the memory it may have stops as at its limits.
    try {
        return search(pause_at);
    } catch (const std::bad_alloc&) {
        out_of_memory_ = true;
        return Outcome::Limit;
    }
}

Outcome Search::search(std::uint64_t pause_at) {
    if (!started_) {
        started_ = true;
        rows_.clear();
        b_.crates.each([&](int s) { rows_.push_back(s); });
        // A start whose crates are already frozen off their storage places has
        // no solution; the children's freeze test would never see it.
        for (int s : rows_)
            if (deadlocks_.frozen_off_target(s, b_.crates)) return Outcome::Exhausted;
        matcher_.stand(deadlocks_.frozen_on_targets(b_.crates));
        const int player = parent_reach_.run(b_.crates, b_.player);
        const int h = with_asides(matcher_.match(rows_, player), b_.crates, player);
        if (h >= far) return Outcome::Exhausted;
        pack_state(b_.crates, player, key_);
        const std::uint32_t root = table_.add(key_.data(), StateTable::hash_of(key_.data(), b_.crate_count));
        table_.set_parent(root, StateTable::none);
        table_.set_bound(root, h);
        queue(root);
    }
    Outcome outcome = Outcome::Exhausted;
    for (std::uint32_t i = 0;;) {
        // A pause comes before a state is taken out, so that none is lost.
        if (table_.size() >= pause_at) {
            outcome = Outcome::Paused;
            break;
        }
        if (!pop(i)) break;
        table_.close(i);
        if (table_.bound(i) == 0) {
            // Only a solved position has no pushes left to make.
            goal_ = i;
            outcome = Outcome::Found;
            break;
        }
        if ((pops_++ & 255) == 0) {
            note_bytes();
            if (std::chrono::steady_clock::now() >= deadline_) {
                outcome = Outcome::Limit;
                break;
            }
        }
        if (!expand(i)) {
            outcome = Outcome::Limit;
            break;
        }
    }
    note_bytes();
    return outcome;
}

bool Search::expand(std::uint32_t index) {
    unpack_state(table_.key(index), b_.crate_count, crates_, rows_);
    const int player = table_.key(index)[b_.crate_count];
    const int pushes = table_.depth(index) + 1;
    const int first = parent_reach_.run(crates_, player);
    SquareSet fence, inside;
    const Corrals::Verdict corral = corrals_.examine(crates_, parent_reach_, fence, inside);
    if (corral == Corrals::Verdict::Deadlock) return true;
    const bool only_into = corral == Corrals::Verdict::OnlyInto;
    // Dead corrals: only one the last push touched can be new.
    const int moved = table_.pushed_last(index);
    if (corrals_.dead_fence(crates_, parent_reach_, first, moved)) return true;
    // The parent's matching is only needed once a child is new; crates frozen
    // on storage places are walls for it and its children's.
    bool matched = false;
    matcher_.stand(deadlocks_.frozen_on_targets(crates_));
    // The bound of the groups of crates in each other's way and of the conflicts,
    // once a state: where it is higher the state waits again under it, unexpanded.
    if (index >= lifted_.size()) lifted_.resize(table_.size(), 0);
    if (lifted_[index] == 0) {
        lifted_[index] = 1;
        int lifted = lifted_bound(player);
        if (lifted >= far) return true;
        if (limits_.conflicts) {
            // The parent's matching, which its children start from, and the
            // crates side by side waiting for each other in it.
            const int matching = matcher_.match(rows_, player);
            matched = true;
            if (matching >= far) return true;
            lifted = std::max(lifted, matching + conflicts_.extra(matcher_, rows_, crates_, player));
            lifted = conflicts_.parity_bound(lifted, crates_);
        }
        if (lifted > table_.bound(index)) {
            if (table_.depth(index) + lifted > StateTable::max_field) return false;
            table_.set_bound(index, lifted);
            table_.reopen(index);
            queue(index);
            return true;
        }
    }
    const int parent_bound = table_.bound(index);
    std::uint64_t crate_hash = 0;
    for (int s : rows_) crate_hash ^= crate_key(s);
    if (pushes > StateTable::max_field) return false;
    // The children's index slots are cache misses more often than not: all
    // are asked for before the first is needed.
    children_.clear();
    for (int row = 0; row < b_.crate_count; ++row) {
        const int s = rows_[row];
        for (int d = 0; d < 4; ++d) {
            const int behind = b_.next(s, d ^ 1), to = b_.next(s, d);
            if (behind < 0 || to < 0 || !parent_reach_.reached(behind) || crates_.test(to) || !b_.is_live(to)) continue;
            if (only_into && !(fence.test(s) && inside.test(to))) continue;
            SquareSet child = crates_;
            child.reset(s);
            child.set(to);
            // A crate pushed onto a gate goes on through it (solver_gate);
            // where it cannot, no solution passes here.
            int at = to, stand = s, count = 1;
            bool blocked = false;
            while (limits_.gates && gates_.forced(at, d, child)) {
                const int ahead = b_.next(at, d);
                if (ahead < 0 || child.test(ahead) || !b_.is_live(ahead)) {
                    blocked = true;
                    break;
                }
                child.reset(at);
                child.set(ahead);
                stand = at;
                at = ahead;
                ++count;
            }
            if (blocked || deadlocks_.frozen_off_target(at, child)) continue;
            const int child_player =
                count == 1 ? region_after_push(first, s, to, child) : child_reach_.run(child, stand);
            const std::uint64_t hash = crate_hash ^ crate_key(s) ^ crate_key(at) ^ player_key(child_player);
            table_.prefetch(hash);
            children_.push_back({row, s, at, child_player, count, stand, hash});
        }
    }
    // The bucket of the children's depth gives out the earliest stored first.
    if (order_ == Order::SameCrateFirst && moved >= 0)
        std::stable_partition(children_.begin(), children_.end(), [&](const Child& c) { return c.from == moved; });
    for (const Child& m : children_) {
        const int depth = pushes - 1 + m.pushes;
        SquareSet child = crates_;
        child.reset(m.from);
        child.set(m.to);
        pack_state(child, m.player, key_);
        const std::uint32_t old = table_.find(key_.data(), m.hash);
        if (old != StateTable::none) {
            // A state reached with fewer pushes takes them and is queued
            // again under its new sum, closed or not (the header's 4): the
            // groups' bound is not consistent, so a closed state may have
            // been expanded with too many. The entry under its old sum goes
            // stale (pop skips it).
            if (depth >= table_.depth(old)) continue;
            table_.reopen(old);
            table_.set_bound(old, std::max(table_.bound(old), parent_bound - m.pushes));
            table_.set_parent(old, index);
            table_.set_depth(old, depth);
            queue(old);
            continue;
        }
        if (!matched) matcher_.match(rows_, player), matched = true;
        int h = with_asides(matcher_.after_crate_moved(m.row, m.stand, m.to), child, m.stand);
        if (h >= far) continue;
        h = std::max(h, parent_bound - m.pushes);
        // The order keys have sixteen bits; past them the search gives up
        // rather than order wrongly.
        if (table_.size() >= std::min<std::uint64_t>(limits_.max_states, StateTable::max_records) ||
            depth + h > StateTable::max_field)
            return false;
        const std::uint32_t fresh = table_.add(key_.data(), m.hash);
        table_.set_parent(fresh, index);
        table_.set_depth(fresh, depth);
        table_.set_bound(fresh, h);
        queue(fresh);
    }
    return true;
}

// The matching of `crates` (the player on `player`) raised for the crates
// that must step aside (solver_aside).
int Search::with_asides(int matched, const SquareSet& crates, int player) const {
    if (!limits_.asides || matched >= far) return matched;
    return std::min(far, matched + asides_.raise(crates, player, matcher_.table()));
}

// The groups' pushes (solver_group) and the matching of the other crates,
// or 0 where no group needs more than its crates alone; `far` for a group
// that can never be stored. Groups are the fence of each corral examine()
// found with the crates next to it, and each run of crates side by side;
// they overlap, so two choices are priced, the fences first and the runs
// first, each group taken only where it shares no crate with one taken
// before, and the higher of the two is the bound (both are bounds).
int Search::lifted_bound(int player) {
    fences_.clear();
    for (const Corrals::Region& r : corrals_.regions()) {
        SquareSet group = r.fence;
        r.fence.each([&](int c) {
            for (int d = 0; d < 4; ++d)
                if (const int t = b_.next(c, d); t >= 0 && crates_.test(t)) group.set(t);
        });
        fences_.push_back(group);
    }
    runs_.clear();
    SquareSet left = crates_;
    for (int s : rows_) {
        if (!left.test(s)) continue;
        SquareSet run;
        cluster_.assign(1, s);
        left.reset(s);
        while (!cluster_.empty()) {
            const int c = cluster_.back();
            cluster_.pop_back();
            run.set(c);
            for (int d = 0; d < 4; ++d)
                if (const int t = b_.next(c, d); t >= 0 && left.test(t)) left.reset(t), cluster_.push_back(t);
        }
        runs_.push_back(run);
    }
    SquareSet taken, other;
    const int fences_first = groups_by(fences_, runs_, player, taken);
    if (fences_first >= far) return far;
    const int runs_first = fences_.empty() ? 0 : groups_by(runs_, fences_, player, other);
    if (runs_first >= far) return far;
    auto priced = [&](int sum, const SquareSet& groups) {
        return sum == 0 ? 0 : std::min(sum + matcher_.match_others(rows_, player, groups), far);
    };
    const int lifted = priced(fences_first, taken);
    return other == taken ? lifted : std::max(lifted, priced(runs_first, other));
}

// The groups' pushes taken in that order into `taken`, 0 where none needs
// more than its crates alone, `far` where one can never be stored.
int Search::groups_by(const std::vector<SquareSet>& first, const std::vector<SquareSet>& then, int player,
                      SquareSet& taken) {
    taken = SquareSet{};
    int sum = 0;
    const int most = std::min(GroupPushes::max_crates, b_.crate_count / 2);
    for (const std::vector<SquareSet>* groups : {&first, &then})
        for (const SquareSet& group : *groups) {
            const int size = group.count();
            bool shared = false;
            for (std::size_t k = 0; k < group.w.size(); ++k) shared = shared || (group.w[k] & taken.w[k]) != 0;
            if (size < 2 || size > most || shared) continue;
            // The groups' searches may cost about as much as the expansions
            // they spare: a little at first, then in step with the states
            // expanded.
            const bool may_search = group_spent_ < group_allowance + group_states_per_expansion * pops_;
            const std::uint64_t spent = groups_.spent();
            const int least = groups_.least(group, player, may_search);
            group_spent_ += groups_.spent() - spent;
            if (least == GroupPushes::unknown) continue;
            if (least >= far) return far;
            if (least <= groups_.estimate(group, player)) continue;
            taken |= group;
            sum += least;
        }
    return sum;
}

// The lowest square of the player's reach after the push from s to `to`,
// without a flood where the parent's reach tells it: nothing new joins
// through s, and the crate on `to` cuts no path (the free squares around
// `to` stay linked through its corners).
int Search::region_after_push(int parent_first, int s, int to, const SquareSet& child) {
    for (int d = 0; d < 4; ++d) {
        const int t = b_.next(s, d);
        if (t >= 0 && !child.test(t) && !parent_reach_.reached(t)) return child_reach_.run(child, s);
    }
    if (parent_reach_.reached(to)) {
        if (to == parent_first) return child_reach_.run(child, s);
        auto free = [&](int x) { return x >= 0 && !child.test(x); };
        constexpr int ring[4] = {slot_up, slot_right, slot_down, slot_left};
        int open = 0, links = 0;
        for (int k = 0; k < 4; ++k) {
            const int a = ring[k], c = ring[(k + 1) % 4];
            const int na = b_.next(to, a), nc = b_.next(to, c);
            if (!free(na)) continue;
            ++open;
            if (!free(nc)) continue;
            const int corner = b_.next(na, c) >= 0 ? b_.next(na, c) : b_.next(nc, a);
            if (free(corner)) ++links;
        }
        if (open - links > 1) return child_reach_.run(child, s);
    }
    return std::min(parent_first, s);
}

std::vector<std::pair<int, int>> Search::pushes() const {
    std::vector<std::pair<int, int>> out;
    const int n = b_.crate_count;
    for (std::uint32_t i = goal_; table_.parent(i) != StateTable::none; i = table_.parent(i)) {
        const MovedCrate m = moved_crate(table_.key(table_.parent(i)), table_.key(i), n);
        // A step through a gate is one crate's pushes in a straight line.
        for (int d = 0; d < 4; ++d) {
            std::vector<int> line{m.from};
            while (line.back() >= 0 && line.back() != m.to) line.push_back(b_.next(line.back(), d));
            if (line.back() != m.to) continue;
            for (std::size_t k = line.size() - 1; k-- > 0;) out.emplace_back(line[k], d);
            break;
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace trulen::levels::solver
