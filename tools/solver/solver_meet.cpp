// The searches from both ends and where they meet.
#include "solver/solver_meet.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace trulen::levels::solver {
namespace {

// The backward search's board: its storage places are the crates' starting
// squares, and its costs the fewest pulls of a crate alone back to one of
// them, the player in a given piece of the floor around it: the pushes from
// that square to the crate's, read backwards. A pull changes the pulled
// crate's cost by one at most and no other crate's piece, as a push does.
SolverBoard reverse_of(const SolverBoard& b) {
    SolverBoard r = b;
    r.target_list.clear();
    b.crates.each([&](int s) { r.target_list.push_back(s); });
    r.targets = b.crates;
    PushTable& t = r.with_player;  // the pieces stay those of the walls
    t.distance.assign(r.target_list.size(), {});
    std::vector<int> queue;
    for (std::size_t k = 0; k < r.target_list.size(); ++k)
        piece_distances(b, SquareSet{}, t, r.target_list[k], Towards::Away, t.distance[k], queue);
    t.index();
    return r;
}

// The push that turns the crates of key `before` into those of `after`.
std::pair<int, int> push_between(const SolverBoard& b, const std::uint8_t* before, const std::uint8_t* after) {
    const MovedCrate m = moved_crate(before, after, b.crate_count);
    return {m.from, b.slot_towards(m.from, m.to)};
}

}  // namespace

Meet::Meet(const SolverBoard& b, int pushes, int known_walks, const SolveLimits& limits,
           std::chrono::steady_clock::time_point deadline)
    : b_(b),
      reverse_(reverse_of(b)),
      push_count_(pushes),
      limits_(limits),
      deadline_(deadline),
      forward_matcher_(b),
      backward_matcher_(reverse_),
      deadlocks_(b),
      corrals_(b, 4),
      forward_(b.crate_count),
      backward_(b.crate_count),
      forward_fold_(b, true),
      backward_fold_(b, false),
      folding_(forward_fold_.folds() || backward_fold_.folds()),
      reach_(b.floor),
      start_crates_(b.crates),
      key_(static_cast<std::size_t>(b.crate_count) + 1),
      best_(known_walks) {}

std::uint64_t Meet::fold(const Symmetry& group, std::uint64_t hash) {
    if (!group.folds()) return hash;
    group.canonical(key_.data());
    return StateTable::hash_of(key_.data(), b_.crate_count);
}

int Meet::Side::top() {
    for (; lowest < buckets.size(); ++lowest) {
        std::deque<std::uint32_t>& bucket = buckets[lowest];
        for (; !bucket.empty(); bucket.pop_back(), --entries) {
            const std::uint32_t i = bucket.back();
            if (!table.closed(i) && table.walks(i) == static_cast<int>(lowest)) return static_cast<int>(lowest);
        }
    }
    return -1;
}

std::uint32_t Meet::Side::pop() {
    std::deque<std::uint32_t>& bucket = buckets[lowest];
    const std::uint32_t i = bucket.back();
    bucket.pop_back();
    --entries;
    return i;
}

template <class Squares>
std::uint64_t Meet::set_name(const Symmetry& group, const Squares& crates, int depth) const {
    std::uint64_t least = UINT64_MAX;
    for (int map = 0; map < group.size(); ++map) {
        std::uint64_t h = 0;
        for (int k = 0; k < b_.crate_count; ++k) h ^= crate_key(group.image(map, crates[k]));
        least = std::min(least, h);
    }
    std::uint64_t z = least ^ (static_cast<std::uint64_t>(depth) + 1) * 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ULL;
    return z ^ (z >> 29);
}

// Two bits a set, at least sixteen bits a set stored.
void Meet::Side::note_set(std::uint64_t h) {
    const std::size_t mask = sets.size() * 64 - 1;
    const std::size_t a = h & mask, b = (h >> 32) & mask;
    sets[a >> 6] |= std::uint64_t{1} << (a & 63);
    sets[b >> 6] |= std::uint64_t{1} << (b & 63);
}

bool Meet::Side::may_hold(std::uint64_t h) const {
    if (sets.empty()) return false;  // no record yet
    const std::size_t mask = sets.size() * 64 - 1;
    const std::size_t a = h & mask, b = (h >> 32) & mask;
    return ((sets[a >> 6] >> (a & 63)) & 1) != 0 && ((sets[b >> 6] >> (b & 63)) & 1) != 0;
}

void Meet::note_record(Side& side, std::uint32_t i) {
    const Symmetry& group = &side == &forward_ ? forward_fold_ : backward_fold_;
    ++side.set_count;
    if (side.set_count * 16 > side.sets.size() * 64) {
        // Grown, the filter is made again from every record (at each
        // doubling, so it costs a constant per record).
        side.sets.assign(std::max<std::size_t>(1024, side.sets.size() * 2), 0);
        for (std::uint32_t r = 0; r < side.table.size(); ++r)
            side.note_set(set_name(group, side.table.key(r), side.table.depth(r)));
        return;
    }
    side.note_set(set_name(group, side.table.key(i), side.table.depth(i)));
}

void Meet::push_entry(Side& side, std::uint32_t i) {
    const auto walks = static_cast<std::size_t>(side.table.walks(i));
    if (walks >= side.buckets.size()) side.buckets.resize(walks + 1);
    side.buckets[walks].push_back(i);
    side.lowest = std::min(side.lowest, walks);
    ++side.entries;
}

void Meet::note_bytes() {
    peak_bytes_ =
        std::max(peak_bytes_, forward_.bytes() + backward_.bytes() + forward_matcher_.bytes() + corrals_.bytes());
}

void Meet::offer(int walks, std::uint32_t forward, std::uint32_t backward) {
    if (best_ >= 0 && walks >= best_) return;
    best_ = walks;
    best_forward_ = forward;
    best_backward_ = backward;
}

Meet::Outcome Meet::run() {
    try {
        // The forward root: the start, the player where he stands.
        b_.crates.each([&](int s) { rows_.push_back(s); });
        pack_state(b_.crates, b_.player, key_);
        const std::uint32_t root =
            forward_.table.add(key_.data(), fold(forward_fold_, StateTable::hash_of(key_.data(), b_.crate_count)));
        forward_.table.set_parent(root, StateTable::none);
        note_record(forward_, root);
        forward_.table.set_bound(root, forward_matcher_.match(rows_, b_.player));
        push_entry(forward_, root);
        // The backward roots: every last push into the solved position, the
        // player where he stood for it.
        const SquareSet& goal = b_.targets;
        std::vector<int> goal_rows;
        goal.each([&](int s) { goal_rows.push_back(s); });
        for (std::size_t row = 0; row < goal_rows.size(); ++row) {
            const int c = goal_rows[row];
            for (int e = 0; e < 4; ++e) {
                const int y = b_.next(c, e ^ 1);
                const int z = y < 0 ? -1 : b_.next(y, e ^ 1);
                if (z < 0 || goal.test(y) || goal.test(z)) continue;
                SquareSet before = goal;
                before.reset(c);
                before.set(y);
                rows_.clear();
                before.each([&](int s) { rows_.push_back(s); });
                const int h = backward_matcher_.match(rows_, z);
                if (h >= far || 1 + h > push_count_) continue;
                pack_state(before, z, key_);
                const std::uint64_t hash = fold(backward_fold_, StateTable::hash_of(key_.data(), b_.crate_count));
                if (backward_.table.find(key_.data(), hash) != StateTable::none) continue;
                const std::uint32_t i = backward_.table.add(key_.data(), hash);
                backward_.table.set_parent(i, StateTable::none);
                backward_.table.set_depth(i, 1);
                backward_.table.set_bound(i, h);
                note_record(backward_, i);
                push_entry(backward_, i);
            }
        }
        for (std::uint64_t pops = 0;; ++pops) {
            if ((pops & 255) == 0) {
                note_bytes();
                if (std::chrono::steady_clock::now() >= deadline_) return found() ? Outcome::Found : Outcome::Limit;
            }
            const int tf = forward_.top(), tb = backward_.top();
            // The stop rule (the header's argument): no P-push solution with
            // fewer walks than best_ is left.
            if (best_ >= 0 && (tf < 0 || tb < 0 || tf + tb >= best_)) return Outcome::Proven;
            if (tf < 0 || tb < 0) return Outcome::Limit;  // cannot happen: a P-push solution keeps both open
            const bool forward = forward_.entries <= backward_.entries;
            Side& side = forward ? forward_ : backward_;
            const std::uint32_t i = side.pop();
            side.table.close(i);
            if (!(forward ? expand_forward(i) : expand_backward(i))) return found() ? Outcome::Found : Outcome::Limit;
        }
    } catch (const std::bad_alloc&) {
        return found() ? Outcome::Found : Outcome::Limit;
    }
}

void Meet::gather_candidates() {
    // Forward states end where a push left the player, next to a crate;
    // backward ones begin where he pushes from, next to a crate too; the
    // start's player square is the one other forward state.
    const int count = reach_.count();
    candidates_.clear();
    for (int k = 0; k < count; ++k) {
        const int x = reach_.order()[k];
        bool next_to_crate = x == b_.player;
        for (int d = 0; d < 4 && !next_to_crate; ++d) {
            const int t = b_.next(x, d);
            next_to_crate = t >= 0 && crates_.test(t);
        }
        if (next_to_crate) candidates_.push_back(x);
    }
}

void Meet::look_up(const Side& side, Symmetry& group, std::uint64_t crate_hash, std::vector<std::uint32_t>& out) {
    // The index slots are cache misses more often than not: all are asked
    // for first, folded keys made before the first is looked up.
    const std::size_t size = key_.size();
    out.resize(candidates_.size());
    if (!group.folds()) {
        for (int x : candidates_) side.table.prefetch(crate_hash ^ player_key(x));
        for (std::size_t k = 0; k < candidates_.size(); ++k) {
            const int x = candidates_[k];
            pack_state(crates_, x, key_);
            out[k] = side.table.find(key_.data(), crate_hash ^ player_key(x));
        }
        return;
    }
    group.prepare(rows_);
    folded_.resize(candidates_.size() * size);
    hashes_.resize(candidates_.size());
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
        std::uint8_t* key = &folded_[k * size];
        pack_state(crates_, candidates_[k], key);
        group.canonical_prepared(key);
        hashes_[k] = StateTable::hash_of(key, b_.crate_count);
        side.table.prefetch(hashes_[k]);
    }
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
        std::memcpy(key_.data(), &folded_[k * size], size);
        out[k] = side.table.find(key_.data(), hashes_[k]);
    }
}

void Meet::partners(bool forward, std::uint32_t me, int depth, int walks, std::uint64_t crate_hash) {
    const Side& other = forward ? backward_ : forward_;
    Symmetry& group = forward ? backward_fold_ : forward_fold_;
    if (!other.may_hold(set_name(group, rows_, push_count_ - depth))) return;
    gather_candidates();
    look_up(other, group, crate_hash, found_);
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
        const std::uint32_t j = found_[k];
        if (j == StateTable::none || depth + other.table.depth(j) != push_count_) continue;
        const int total = walks + reach_.distance(candidates_[k]) + other.table.walks(j);
        if (forward)
            offer(total, me, j);
        else
            offer(total, j, me);
    }
}

bool Meet::reach_state(Side& side, Matcher& matcher, int row, int player, int to, std::uint32_t parent, int depth,
                       int walks, std::uint64_t hash) {
    const bool forward = &side == &forward_;
    const std::uint32_t old = side.table.find(key_.data(), hash);
    if (old != StateTable::none) {
        const bool shallower = depth < side.table.depth(old);
        const bool better = shallower || (depth == side.table.depth(old) && walks < side.table.walks(old));
        // Only a state's fewest pushes can lie on a solution of P pushes: a
        // closed state is opened again only when fewer reach it (the header's
        // argument; with as many and fewer walks it cannot be closed yet).
        if (!better || (side.table.closed(old) && !shallower)) return true;
        side.table.set_parent(old, parent);
        side.table.set_depth(old, depth);
        side.table.set_walks(old, walks);
        if (shallower) note_record(side, old);
        side.table.reopen(old);
        push_entry(side, old);
        if (forward && side.table.bound(old) == 0) offer(walks, old, StateTable::none);
        return true;
    }
    if (!matched_) matcher.match(rows_, parent_player_), matched_ = true;
    const int h = matcher.after_crate_moved(row, player, to);
    if (h >= far || depth + h > push_count_) return true;
    if (forward_.table.size() + backward_.table.size() >= limits_.max_states ||
        side.table.size() >= StateTable::max_records || walks > StateTable::max_field)
        return false;
    const std::uint32_t fresh = side.table.add(key_.data(), hash);
    side.table.set_parent(fresh, parent);
    side.table.set_depth(fresh, depth);
    side.table.set_walks(fresh, walks);
    side.table.set_bound(fresh, h);
    note_record(side, fresh);
    push_entry(side, fresh);
    if (forward && h == 0) offer(walks, fresh, StateTable::none);
    return true;
}

Meet::Opened Meet::open_state(bool forward, std::uint32_t i) {
    const StateTable& table = forward ? forward_.table : backward_.table;
    unpack_state(table.key(i), b_.crate_count, crates_, rows_);
    Opened o;
    o.player = table.key(i)[b_.crate_count];
    o.depth = table.depth(i);
    o.walks = table.walks(i);
    for (int s : rows_) o.crate_hash ^= crate_key(s);
    o.region = reach_.run(crates_, o.player);
    partners(forward, i, o.depth, o.walks, o.crate_hash);
    matched_ = false;
    parent_player_ = o.player;
    return o;
}

bool Meet::expand_forward(std::uint32_t i) {
    const Opened o = open_state(true, i);
    const int pushes = o.depth, walks = o.walks, region = o.region;
    const std::uint64_t crate_hash = o.crate_hash;
    // Dead corrals: only one the last push touched can be new.
    const int moved = forward_.table.pushed_last(i);
    if (corrals_.dead_fence(crates_, reach_, region, moved)) return true;
    forward_matcher_.stand(deadlocks_.frozen_on_targets(crates_));
    children_.clear();
    for (int row = 0; row < b_.crate_count; ++row) {
        const int s = rows_[row];
        for (int d = 0; d < 4; ++d) {
            const int behind = b_.next(s, d ^ 1), to = b_.next(s, d);
            if (behind < 0 || to < 0 || !reach_.reached(behind) || crates_.test(to) || !b_.is_live(to)) continue;
            SquareSet child = crates_;
            child.reset(s);
            child.set(to);
            if (deadlocks_.frozen_off_target(to, child)) continue;
            const std::uint64_t hash = crate_hash ^ crate_key(s) ^ crate_key(to) ^ player_key(s);
            if (!folding_) forward_.table.prefetch(hash);
            children_.push_back({row, s, to, s, walks + reach_.distance(behind), hash});
        }
    }
    return settle(forward_, forward_matcher_, i, pushes + 1);
}

bool Meet::expand_backward(std::uint32_t i) {
    const Opened o = open_state(false, i);
    const int pulls = o.depth, walks = o.walks;
    const std::uint64_t crate_hash = o.crate_hash;
    children_.clear();
    for (int row = 0; row < b_.crate_count; ++row) {
        const int c = rows_[row];
        for (int e = 0; e < 4; ++e) {
            // The player next to the crate steps away from it and pulls it
            // after him: read forwards, a push from z over y onto c.
            const int y = b_.next(c, e ^ 1);
            const int z = y < 0 ? -1 : b_.next(y, e ^ 1);
            if (z < 0 || !reach_.reached(y) || crates_.test(z)) continue;
            const std::uint64_t hash = crate_hash ^ crate_key(c) ^ crate_key(y) ^ player_key(z);
            if (!folding_) backward_.table.prefetch(hash);
            children_.push_back({row, c, y, z, walks + reach_.distance(y), hash});
        }
    }
    return settle(backward_, backward_matcher_, i, pulls + 1);
}

bool Meet::settle(Side& side, Matcher& matcher, std::uint32_t parent, int depth) {
    // Folded keys first, each child's slot asked for as its key is made (an
    // unfolded child's was asked for as it was found).
    const Symmetry& group = &side == &forward_ ? forward_fold_ : backward_fold_;
    if (!group.folds()) {
        for (const Child& m : children_) {
            SquareSet child = crates_;
            child.reset(m.from);
            child.set(m.to);
            pack_state(child, m.player, key_);
            if (!reach_state(side, matcher, m.row, m.player, m.to, parent, depth, m.walks, m.hash)) return false;
        }
        return true;
    }
    const std::size_t size = key_.size();
    folded_.resize(children_.size() * size);
    for (std::size_t k = 0; k < children_.size(); ++k) {
        Child& m = children_[k];
        std::uint8_t* key = &folded_[k * size];
        SquareSet child = crates_;
        child.reset(m.from);
        child.set(m.to);
        pack_state(child, m.player, key);
        group.canonical(key);
        m.hash = StateTable::hash_of(key, b_.crate_count);
        side.table.prefetch(m.hash);
    }
    for (std::size_t k = 0; k < children_.size(); ++k) {
        const Child& m = children_[k];
        std::memcpy(key_.data(), &folded_[k * size], size);
        if (!reach_state(side, matcher, m.row, m.player, m.to, parent, depth, m.walks, m.hash)) return false;
    }
    return true;
}

std::vector<std::pair<int, int>> Meet::pushes() const {
    if (folding_) return unfolded_pushes();
    std::vector<std::pair<int, int>> out;
    for (std::uint32_t i = best_forward_; i != StateTable::none && forward_.table.parent(i) != StateTable::none;
         i = forward_.table.parent(i))
        out.push_back(push_between(b_, forward_.table.key(forward_.table.parent(i)), forward_.table.key(i)));
    std::reverse(out.begin(), out.end());
    // A backward root's parent is the solved position.
    std::vector<std::uint8_t> solved(static_cast<std::size_t>(b_.crate_count) + 1);
    pack_state(b_.targets, 0, solved);
    for (std::uint32_t i = best_backward_; i != StateTable::none; i = backward_.table.parent(i)) {
        const std::uint32_t up = backward_.table.parent(i);
        out.push_back(
            push_between(b_, backward_.table.key(i), up == StateTable::none ? solved.data() : backward_.table.key(up)));
    }
    return out;
}

// The records hold canonical keys, which need not differ by one push; the
// real pushes are found again by playing from the real start: at each record
// the push whose child folds to the next one. Where two pushes fold to it,
// their children are images of each other under a map that keeps the rest of
// the game, so the nearer one costs no more later.
std::vector<std::pair<int, int>> Meet::unfolded_pushes() const {
    std::vector<std::pair<int, int>> out;
    const int n = b_.crate_count;
    const auto size = static_cast<std::size_t>(n) + 1;
    std::vector<std::uint8_t> key(size);
    Reach reach(b_.floor), after(b_.floor);
    auto folds_to = [&](const Symmetry& group, const SquareSet& crates, int player, const std::uint8_t* record) {
        pack_state(crates, player, key);
        if (group.folds()) group.canonical(key.data());
        return std::memcmp(key.data(), record, size) == 0;
    };
    std::vector<std::uint32_t> chain;
    for (std::uint32_t i = best_forward_; i != StateTable::none; i = forward_.table.parent(i)) chain.push_back(i);
    std::reverse(chain.begin(), chain.end());
    SquareSet crates = b_.crates;
    int player = b_.player;
    for (std::size_t t = 1; t < chain.size(); ++t) {
        reach.run(crates, player);
        int best = -1, best_d = -1, nearest = 1 << 30;
        crates.each([&](int s) {
            for (int d = 0; d < 4; ++d) {
                const int behind = b_.next(s, d ^ 1), to = b_.next(s, d);
                if (behind < 0 || to < 0 || !reach.reached(behind) || crates.test(to) ||
                    reach.distance(behind) >= nearest)
                    continue;
                SquareSet child = crates;
                child.reset(s);
                child.set(to);
                if (folds_to(forward_fold_, child, s, forward_.table.key(chain[t])))
                    best = s, best_d = d, nearest = reach.distance(behind);
            }
        });
        if (best < 0) return {};  // cannot happen: each record is a child of the one before
        out.emplace_back(best, best_d);
        crates.reset(best);
        crates.set(b_.next(best, best_d));
        player = best;
    }
    if (best_backward_ == StateTable::none) return out;
    // Where the forward half hands over: the nearest square whose state
    // folds to the backward record met.
    reach.run(crates, player);
    int meet = -1;
    for (int k = 0; k < reach.count() && meet < 0; ++k) {
        const int x = reach.order()[k];
        if (folds_to(backward_fold_, crates, x, backward_.table.key(best_backward_))) meet = x;
    }
    if (meet < 0) return {};
    player = meet;
    for (std::uint32_t i = best_backward_; i != StateTable::none; i = backward_.table.parent(i)) {
        const std::uint32_t up = backward_.table.parent(i);
        // The player pushes from his square; after it he walks to the square
        // the next record pushes from (the nearest one that folds to it).
        int best = -1, best_d = -1, best_next = -1, nearest = 1 << 30;
        for (int d = 0; d < 4; ++d) {
            const int y = b_.next(player, d), c = y < 0 ? -1 : b_.next(y, d);
            if (c < 0 || !crates.test(y) || crates.test(c)) continue;
            SquareSet child = crates;
            child.reset(y);
            child.set(c);
            if (up == StateTable::none) {
                if (child == b_.targets) best = y, best_d = d, best_next = y, nearest = 0;
                continue;
            }
            after.run(child, y);
            for (int k = 0; k < after.count() && after.distance(after.order()[k]) < nearest; ++k) {
                const int z = after.order()[k];
                if (folds_to(backward_fold_, child, z, backward_.table.key(up))) {
                    best = y, best_d = d, best_next = z, nearest = after.distance(z);
                    break;
                }
            }
        }
        if (best < 0) return {};
        out.emplace_back(best, best_d);
        crates.reset(best);
        crates.set(b_.next(best, best_d));
        player = best_next;
    }
    return out;
}

}  // namespace trulen::levels::solver
