// The solver: two A* searches over crate positions and player reach.
#include "solver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <queue>

namespace trulen::levels {
namespace {

// The same limit lets a square number fit the std::uint8_t fields of Node and the search queues,
// and one bit per square fit the four words of Bits. Raising it means changing all of these.
constexpr int max_squares = 256;  // a closed 19 x 16 room has at most 17 x 14 inner squares
// A real push distance is at most 255, so even 256 crates need no more than 65280 pushes. A total
// from `far` up therefore contains an impossible pairing, while 256 times `far` still fits an int.
constexpr int far = 1 << 20;       // no way from a square to a storage place
// Both texts are indexed by direction number, so their order must match that of Map::next.
constexpr char walk_letters[] = "udlr";
constexpr char push_letters[] = "UDLR";

// Directions: 0 up, 1 down, 2 left, 3 right; d ^ 1 is the opposite.
struct Bits {
    // Square i is bit i & 63 of word i >> 6: square 70 is bit 6 of word 1.
    std::array<std::uint64_t, 4> w{};
    bool test(int i) const { return (w[i >> 6] >> (i & 63)) & 1; }
    void set(int i) { w[i >> 6] |= std::uint64_t{1} << (i & 63); }
    void reset(int i) { w[i >> 6] &= ~(std::uint64_t{1} << (i & 63)); }
    bool operator==(const Bits&) const = default;
    template <class F>
    void each(F&& f) const {
        // Visits the squares in rising order; x &= x - 1 clears the lowest set bit, so the cost
        // follows the number of squares set.
        for (int k = 0; k < 4; ++k)
            for (std::uint64_t x = w[k]; x; x &= x - 1) f(k * 64 + __builtin_ctzll(x));
    }
};

// The level as a graph of the squares the player's room holds.
struct Map {
    // Squares are numbered in the order a flood from the player finds them, so the start is square
    // 0.
    int n = 0;
    std::vector<std::array<std::int16_t, 4>> next;  // neighbour square per direction, -1 for a wall
    Bits targets;
    std::vector<int> target_list;
    Bits crates;
    int player = 0;
    // Squares not live are dead: expand refuses to push a crate there, and frozen treats an axis
    // with dead squares on both sides as blocked.
    std::vector<std::uint8_t> live;               // a crate here can still reach a storage place
    std::vector<std::vector<int>> push_distance;  // [storage place][square], `far` when none
    int crate_count = 0;
};

// Advances the state it is given, so repeated calls yield a sequence of keys.
std::uint64_t splitmix(std::uint64_t& s) {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A state's hash is the XOR of the keys of its crates and of its player. XOR undoes itself, so a
// push updates it by taking out one crate key and putting in another, without going over all
// crates. The fixed seed makes runs repeatable.
struct Zobrist {
    std::array<std::uint64_t, max_squares> crate{}, player{};
    Zobrist() {
        std::uint64_t s = 0x5EED5EED12345678ULL;
        for (auto& z : crate) z = splitmix(s);
        for (auto& z : player) z = splitmix(s);
    }
};
const Zobrist zobrist;

// Builds the map; answers an empty text when it went well, otherwise why the
// level cannot be solved at all ("-" prefix) or cannot be read.
std::string build_map(const TextLevel& level, Map& m) {
    // Expects a level that validate accepted: without a player, pr and pc would stay -1 and the
    // flood would start outside the grid.
    const TextLevel t = normalised(level);
    const int h = static_cast<int>(t.rows.size());
    int w = 0;
    for (const auto& row : t.rows) w = std::max(w, static_cast<int>(row.size()));
    auto at = [&](int r, int c) -> char {
        if (r < 0 || r >= h || c < 0) return ' ';
        const std::string& row = t.rows[r];
        return c < static_cast<int>(row.size()) ? row[c] : ' ';
    };
    int pr = -1, pc = -1;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (at(r, c) == '@' || at(r, c) == '+') pr = r, pc = c;
    // Translates a grid cell into its square number; -1 marks walls and whatever the flood does
    // not reach.
    std::vector<int> index(static_cast<std::size_t>(h * w), -1);
    std::vector<int> cells{pr * w + pc};
    index[static_cast<std::size_t>(cells[0])] = 0;
    // The list grows while it is walked, which makes it the queue of the flood. Crates do not stop
    // it, since they can be moved.
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const int r = cells[k] / w, c = cells[k] % w;
        const int nr[4] = {r - 1, r + 1, r, r}, nc[4] = {c, c, c - 1, c + 1};
        for (int d = 0; d < 4; ++d) {
            if (nr[d] < 0 || nr[d] >= h || nc[d] < 0 || nc[d] >= w) return "the walls do not close the player in";
            if (at(nr[d], nc[d]) == '#') continue;
            const int cell = nr[d] * w + nc[d];
            if (index[static_cast<std::size_t>(cell)] >= 0) continue;
            if (static_cast<int>(cells.size()) >= max_squares) return "too many squares";
            index[static_cast<std::size_t>(cell)] = static_cast<int>(cells.size());
            cells.push_back(cell);
        }
    }
    m.n = static_cast<int>(cells.size());
    m.next.assign(static_cast<std::size_t>(m.n), {-1, -1, -1, -1});
    // A '*' outside the room is not counted as loose: that crate is already stored and needs no
    // push. It is left out of both crates and targets, so the two counts stay equal.
    int loose = 0;
    for (int i = 0; i < m.n; ++i) {
        const int r = cells[i] / w, c = cells[i] % w;
        const int nr[4] = {r - 1, r + 1, r, r}, nc[4] = {c, c, c - 1, c + 1};
        for (int d = 0; d < 4; ++d) {
            if (at(nr[d], nc[d]) == '#') continue;
            // The index is known to be set: every neighbour of a flooded square that is not a wall
            // was flooded too.
            m.next[i][d] = static_cast<std::int16_t>(index[static_cast<std::size_t>(nr[d] * w + nc[d])]);
        }
        const char ch = at(r, c);
        if (ch == '.' || ch == '*' || ch == '+') m.targets.set(i), m.target_list.push_back(i);
        if (ch == '$' || ch == '*') m.crates.set(i), ++m.crate_count;
    }
    // A crate or storage place outside the player's room can never be used.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (index[static_cast<std::size_t>(r * w + c)] < 0 && (at(r, c) == '$' || at(r, c) == '.'))
                ++loose;
    m.player = 0;
    if (loose > 0) return "-a crate or storage place outside the player's room";
    if (static_cast<int>(m.target_list.size()) != m.crate_count) return "crates and storage places differ in number";
    // Pulling crates away from every storage place finds where crates may go.
    m.live.assign(static_cast<std::size_t>(m.n), 0);
    // Each storage place gets its own distances, because the Matcher needs the price of every
    // pairing of crate and place.
    m.push_distance.assign(m.target_list.size(), std::vector<int>(static_cast<std::size_t>(m.n), far));
    for (std::size_t k = 0; k < m.target_list.size(); ++k) {
        std::vector<int>& dist = m.push_distance[k];
        std::vector<int> queue{m.target_list[k]};
        dist[static_cast<std::size_t>(queue[0])] = 0;
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const int s = queue[q];
            m.live[static_cast<std::size_t>(s)] = 1;
            for (int d = 0; d < 4; ++d) {
                const int p = m.next[s][d];
                // A crate comes from p to s when the player stands on the far side of p, so both p
                // and the square beyond it must be open. Other crates and the player's way there
                // are ignored, so the distance can be too low but not too high, as A* needs for
                // the fewest pushes.
                if (p < 0 || m.next[p][d] < 0 || dist[static_cast<std::size_t>(p)] != far) continue;
                dist[static_cast<std::size_t>(p)] = dist[static_cast<std::size_t>(s)] + 1;
                queue.push_back(p);
            }
        }
    }
    bool stuck = false;
    // One crate on a dead square settles the whole level, as there are just as many storage places
    // as crates and all must be filled.
    m.crates.each([&](int s) { stuck = stuck || !m.live[static_cast<std::size_t>(s)]; });
    if (stuck) return "-a crate stands where it can never reach a storage place";
    return {};
}

// Minimum-cost assignment of crates to storage places (Hungarian method).
class Matcher {
public:
    // Rows are crates and columns are storage places, both counted from 1; column 0 is a helper
    // that holds the crate being placed. The buffers are kept between calls, so computing a bound
    // allocates nothing.
    explicit Matcher(const Map& m) : m_(m), n_(m.crate_count) {
        cost_.resize(static_cast<std::size_t>(n_ * n_));
        u_.resize(static_cast<std::size_t>(n_ + 1));
        v_.resize(static_cast<std::size_t>(n_ + 1));
        p_.resize(static_cast<std::size_t>(n_ + 1));
        way_.resize(static_cast<std::size_t>(n_ + 1));
        minv_.resize(static_cast<std::size_t>(n_ + 1));
        used_.resize(static_cast<std::size_t>(n_ + 1));
    }

    // The fewest pushes that could store every crate, or `far` or more when
    // no assignment exists.
    int bound(const Bits& crates) {
        // The crates are numbered in the order `each` visits them. The numbering holds for this
        // call only, which is enough, as the total alone is returned.
        int i = 0;
        crates.each([&](int s) {
            for (int j = 0; j < n_; ++j)
                cost_[static_cast<std::size_t>(i * n_ + j)] = m_.push_distance[static_cast<std::size_t>(j)][static_cast<std::size_t>(s)];
            ++i;
        });
        // Prices and assignment start afresh, so the result depends on the crates given and not on
        // earlier calls.
        std::fill(u_.begin(), u_.end(), 0);
        std::fill(v_.begin(), v_.end(), 0);
        std::fill(p_.begin(), p_.end(), 0);
        // Adds one crate at a time, and may move those already placed. With distances 1, 2 for the
        // first crate and 1, 5 for the second, the first takes place 1. The second then wants it
        // too, so the first moves to place 2 and the total is 2 + 1 = 3, not 1 + 5.
        for (int row = 1; row <= n_; ++row) {
            p_[0] = row;
            int j0 = 0;
            std::fill(minv_.begin(), minv_.end(), INT_MAX);
            std::fill(used_.begin(), used_.end(), 0);
            do {
                used_[static_cast<std::size_t>(j0)] = 1;
                const int i0 = p_[static_cast<std::size_t>(j0)];
                int delta = INT_MAX, j1 = 0;
                for (int j = 1; j <= n_; ++j) {
                    if (used_[static_cast<std::size_t>(j)]) continue;
                    // The cost of the pairing less the prices of its row and column. minv_ keeps
                    // the lowest such value for each column outside the tree, and way_ the column
                    // it came from.
                    const int cur = cost_[static_cast<std::size_t>((i0 - 1) * n_ + j - 1)] - u_[static_cast<std::size_t>(i0)] - v_[static_cast<std::size_t>(j)];
                    if (cur < minv_[static_cast<std::size_t>(j)]) minv_[static_cast<std::size_t>(j)] = cur, way_[static_cast<std::size_t>(j)] = j0;
                    if (minv_[static_cast<std::size_t>(j)] < delta) delta = minv_[static_cast<std::size_t>(j)], j1 = j;
                }
                // Raising rows and lowering columns of the tree by delta brings the cheapest
                // outside column down to zero without disturbing the pairs already made.
                for (int j = 0; j <= n_; ++j) {
                    if (used_[static_cast<std::size_t>(j)]) {
                        u_[static_cast<std::size_t>(p_[static_cast<std::size_t>(j)])] += delta;
                        v_[static_cast<std::size_t>(j)] -= delta;
                    } else {
                        minv_[static_cast<std::size_t>(j)] -= delta;
                    }
                }
                j0 = j1;
            } while (p_[static_cast<std::size_t>(j0)] != 0);
            // A free column was found: walking way_ back to column 0 hands each column the crate
            // of the one before it, and the new crate gets the last.
            do {
                const int j1 = way_[static_cast<std::size_t>(j0)];
                p_[static_cast<std::size_t>(j0)] = p_[static_cast<std::size_t>(j1)];
                j0 = j1;
            } while (j0);
        }
        // Summed from the plain costs, as the prices were only a means to find the assignment.
        int total = 0;
        for (int j = 1; j <= n_; ++j)
            total += cost_[static_cast<std::size_t>((p_[static_cast<std::size_t>(j)] - 1) * n_ + j - 1)];
        return total;
    }

private:
    const Map& m_;
    int n_;
    std::vector<int> cost_, u_, v_, p_, way_, minv_;
    std::vector<std::uint8_t> used_;
};

// `bound` depends on the crates alone, so it stays right when a better path to the same state
// rewrites parent, pushes and moves. `parent` is an index, not a pointer, because nodes_ moves as
// it grows.
struct Node {
    Bits crates;
    std::uint64_t hash;
    std::uint32_t parent;
    std::uint16_t pushes;
    std::uint16_t moves;
    std::uint16_t bound;
    std::uint8_t player;       // the normalised (first) square of the reach, or the exact square
    std::uint8_t push_square;  // where the pushed crate stood
    std::uint8_t push_dir;
    std::uint8_t closed;
};

// A state may have several entries, since a better path adds one instead of changing the old; run
// skips those whose state is closed.
struct Entry {
    std::uint64_t key;
    std::uint32_t node;
    bool operator>(const Entry& o) const { return key > o.key; }
};

// Exhausted means the search space within the push bound holds no solution. Limit means that time
// or states ran out and nothing is proven.
enum class Outcome { Found, Exhausted, Limit };

// One A* in two modes. Without `exact_`, states with the same crates and the same player region
// are one, which keeps them few and finds the fewest pushes. With it the player's square is part
// of the state, so that walking can be compared, and push_bound_ cuts off paths that need more
// pushes than already known. Use one object for one run: call run first, then pushes if it
// answered Found.
class Search {
public:
    Search(const Map& m, bool exact, int push_bound, const SolveLimits& limits,
           std::chrono::steady_clock::time_point deadline)
        : m_(m), exact_(exact), push_bound_(push_bound), limits_(limits), deadline_(deadline), matcher_(m) {
        dist_.assign(static_cast<std::size_t>(m.n), 0);
        seen_.assign(static_cast<std::size_t>(m.n), 0);
        seen2_.assign(static_cast<std::size_t>(m.n), 0);
        queue_.resize(static_cast<std::size_t>(m.n));
        walls_ = Bits{};
    }

    Outcome run() {
        Node root{};
        root.crates = m_.crates;
        root.parent = UINT32_MAX;
        const int h = matcher_.bound(root.crates);
        // The stored bound has 16 bits, so an impossible assignment must be caught before it is
        // narrowed.
        if (h >= far) return Outcome::Exhausted;
        root.bound = static_cast<std::uint16_t>(h);
        root.player = static_cast<std::uint8_t>(exact_ ? m_.player : first_reached(root.crates, m_.player));
        std::uint64_t crate_hash = 0;
        root.crates.each([&](int s) { crate_hash ^= zobrist.crate[static_cast<std::size_t>(s)]; });
        root.hash = crate_hash ^ zobrist.player[root.player];
        insert(root);
        std::uint64_t pops = 0;
        while (!open_.empty()) {
            const Entry e = open_.top();
            open_.pop();
            // The reference must not be used after expand, which can add to nodes_ and move it.
            Node& x = nodes_[e.node];
            // A leftover entry: the state was already expanded by way of a better one.
            if (x.closed) continue;
            x.closed = 1;
            // Tested when the state is taken out, not when it is created. One push lowers the
            // bound by at most one, so states leave the queue with pushes + bound not falling, and
            // the first goal taken out has the fewest pushes.
            if (x.crates == m_.targets) {
                goal_ = e.node;
                return Outcome::Found;
            }
            // The clock is read once in 256 rounds to keep it cheap, beginning with the first, so
            // a deadline already past stops the search at once.
            if ((pops++ & 255) == 0 && std::chrono::steady_clock::now() >= deadline_) return Outcome::Limit;
            if (!expand(e.node)) return Outcome::Limit;
        }
        return Outcome::Exhausted;
    }

    std::size_t states() const { return nodes_.size(); }

    // The pushes of the path found: (square of the crate, direction).
    std::vector<std::pair<int, int>> pushes() const {
        std::vector<std::pair<int, int>> out;
        // Follows the parents from the goal to the root, whose parent is UINT32_MAX, and so
        // collects the pushes last one first.
        for (std::uint32_t i = goal_; nodes_[i].parent != UINT32_MAX; i = nodes_[i].parent)
            out.emplace_back(nodes_[i].push_square, nodes_[i].push_dir);
        std::reverse(out.begin(), out.end());
        return out;
    }

private:
    // Floods the player's reach from `from`, leaving the walking distances in
    // dist_ for squares with seen_ == stamp_; answers the first square reached.
    int reach(const Bits& crates, int from) {
        // A new stamp makes all older marks invalid at once, so seen_ need not be cleared for each
        // flood.
        ++stamp_;
        int head = 0, tail = 0, first = from;
        queue_[static_cast<std::size_t>(tail++)] = static_cast<std::uint8_t>(from);
        seen_[static_cast<std::size_t>(from)] = stamp_;
        dist_[static_cast<std::size_t>(from)] = 0;
        while (head < tail) {
            const int s = queue_[static_cast<std::size_t>(head++)];
            for (int d = 0; d < 4; ++d) {
                const int t = m_.next[static_cast<std::size_t>(s)][d];
                if (t < 0 || seen_[static_cast<std::size_t>(t)] == stamp_ || crates.test(t)) continue;
                seen_[static_cast<std::size_t>(t)] = stamp_;
                dist_[static_cast<std::size_t>(t)] = static_cast<std::uint16_t>(dist_[static_cast<std::size_t>(s)] + 1);
                queue_[static_cast<std::size_t>(tail++)] = static_cast<std::uint8_t>(t);
                // The lowest square number of the region serves as its name: whichever square the
                // flood starts from, the same region gives the same answer.
                first = std::min(first, t);
            }
        }
        return first;
    }

    // The first square of the reach from `from`, on its own scratch marks.
    int first_reached(const Bits& crates, int from) {
        // expand calls this for its children while it still reads the distances and marks that
        // reach left for the parent. Sharing seen_ and stamp_ would destroy them after the first
        // child.
        ++stamp2_;
        int head = 0, tail = 0, first = from;
        queue_[static_cast<std::size_t>(tail++)] = static_cast<std::uint8_t>(from);
        seen2_[static_cast<std::size_t>(from)] = stamp2_;
        while (head < tail) {
            const int s = queue_[static_cast<std::size_t>(head++)];
            for (int d = 0; d < 4; ++d) {
                const int t = m_.next[static_cast<std::size_t>(s)][d];
                if (t < 0 || seen2_[static_cast<std::size_t>(t)] == stamp2_ || crates.test(t)) continue;
                seen2_[static_cast<std::size_t>(t)] = stamp2_;
                queue_[static_cast<std::size_t>(tail++)] = static_cast<std::uint8_t>(t);
                first = std::min(first, t);
            }
        }
        return first;
    }

    // Whether the crate at s can never move again, with the crates already
    // under test counted as walls; `loose` tells whether such a frozen group
    // holds a crate off its storage place.
    bool frozen(int s, const Bits& crates, bool& loose) {
        // A crate is frozen when it is stuck along both axes: a wall on one
        // side, dead squares on both, or a frozen crate beside it.
        walls_.set(s);
        // Set while crates that hold this one in place are followed, and passed up, so that one
        // crate off its place marks the whole group.
        bool off = !m_.targets.test(s);
        bool stuck = true;
        for (int axis = 0; axis < 2 && stuck; ++axis) {
            // Axis 0 pairs up with down, axis 1 left with right. The loop ends as soon as one axis
            // is free, since the crate can then perhaps still move.
            const int a = m_.next[static_cast<std::size_t>(s)][2 * axis], b = m_.next[static_cast<std::size_t>(s)][2 * axis + 1];
            // The tests for a wall come first because -1 must not be used as a square number in
            // those after them.
            bool blocked = a < 0 || b < 0 || walls_.test(a) || walls_.test(b) ||
                           (!m_.live[static_cast<std::size_t>(a)] && !m_.live[static_cast<std::size_t>(b)]);
            if (!blocked) {
                // Two crates side by side along a wall: each is held by the wall on one axis.
                // Asking the neighbour finds this crate in walls_ and counts it as blocking, so
                // both are frozen. Every call adds a crate to walls_, so the recursion ends.
                bool sub_a = false, sub_b = false;
                if (crates.test(a) && frozen(a, crates, sub_a)) {
                    blocked = true;
                    off = off || sub_a;
                } else if (crates.test(b) && frozen(b, crates, sub_b)) {
                    blocked = true;
                    off = off || sub_b;
                }
            }
            stuck = blocked;
        }
        // Taken back on the way out, so walls_ is empty again when the outermost call returns.
        walls_.reset(s);
        // A frozen group that stands wholly on storage places is not loose. expand keeps such
        // states, as these crates need no further push.
        loose = stuck && off;
        return stuck;
    }

    void insert(const Node& node) {
        // The table is kept at most half full, so probing finds an empty slot and ends. The first
        // insert finds an empty table and creates it here.
        if (nodes_.size() * 2 >= table_.size()) grow();
        const auto index = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back(node);
        // Must follow push_back, since place reads the hash from nodes_.
        place(index);
        queue_entry(index);
    }

    void queue_entry(std::uint32_t index) {
        const Node& x = nodes_[index];
        const std::uint64_t f = static_cast<std::uint64_t>(x.pushes) + x.bound;
        // Among equal keys the state with more pushes made comes first, as it is nearer to the
        // goal.
        const std::uint64_t deeper = 0xFFFFu - x.pushes;
        // Pushes plus bound fill the top bits, then come the moves, then the depth. With 3 pushes,
        // bound 4 and 20 moves the key holds 7, 20 and 0xFFFC, so a state with 8 in front comes
        // later whatever its moves.
        const std::uint64_t key = exact_ ? (f << 48) | (static_cast<std::uint64_t>(x.moves) << 16) | deeper
                                         : (f << 48) | deeper;
        open_.push({key, index});
    }

    // A table entry holds the state's number plus one in its low half and the
    // high half of its hash, so that most misses never touch the state itself.
    static constexpr std::uint64_t high_half = 0xFFFFFFFF00000000ULL;

    void place(std::uint32_t index) {
        // The table size is a power of two, so the mask takes the place of a division and also
        // wraps the probing around.
        std::size_t slot = nodes_[index].hash & (table_.size() - 1);
        while (table_[slot] != 0) slot = (slot + 1) & (table_.size() - 1);
        // Adding one keeps state 0 apart from an empty slot, which is 0.
        table_[slot] = (nodes_[index].hash & high_half) | (std::uint64_t{index} + 1);
    }

    void grow() {
        // Starts at 65536 slots and doubles from there. All states are placed anew because their
        // slots depend on the size; their numbers stay the same.
        table_.assign(std::max<std::size_t>(table_.size() * 2, 1 << 16), 0);
        for (std::uint32_t i = 0; i < nodes_.size(); ++i) place(i);
    }

    // Needs a table that exists, which run ensures by inserting the root before anything is
    // expanded. An empty slot ends the search, as no entries are removed.
    std::int64_t find(const Bits& crates, std::uint8_t player, std::uint64_t hash) const {
        std::size_t slot = hash & (table_.size() - 1);
        while (table_[slot] != 0) {
            if ((table_[slot] & high_half) == (hash & high_half)) {
                const std::uint32_t index = static_cast<std::uint32_t>(table_[slot]) - 1;
                const Node& x = nodes_[index];
                // Equal hashes do not prove equal states, so player and crates are compared as
                // well.
                if (x.hash == hash && x.player == player && x.crates == crates) return index;
            }
            slot = (slot + 1) & (table_.size() - 1);
        }
        return -1;
    }

    // Fewer pushes win. Moves decide between equal pushes in the exact search alone, since in the
    // other one they belong to just one of many player squares.
    bool better(int pushes, int moves, const Node& old) const {
        if (pushes != old.pushes) return pushes < old.pushes;
        return exact_ && moves < old.moves;
    }

    bool expand(std::uint32_t index) {
        // A copy, because insert may move nodes_ while the children are made.
        const Node x = nodes_[index];
        reach(x.crates, x.player);
        // Takes the player's key out again, leaving the hash of the crates, to which each child
        // applies its changes.
        const std::uint64_t crate_hash = x.hash ^ zobrist.player[x.player];
        list_.clear();
        x.crates.each([&](int s) { list_.push_back(s); });
        for (int s : list_) {
            for (int d = 0; d < 4; ++d) {
                const int behind = m_.next[static_cast<std::size_t>(s)][d ^ 1];
                const int to = m_.next[static_cast<std::size_t>(s)][d];
                // A push needs the player to reach the square behind the crate and the square
                // ahead to be free of walls and crates. Walking through dead squares is allowed;
                // pushing a crate onto one is not.
                if (behind < 0 || to < 0 || unreached(behind) || x.crates.test(to) || !m_.live[static_cast<std::size_t>(to)])
                    continue;
                Node child{};
                child.crates = x.crates;
                child.crates.reset(s);
                child.crates.set(to);
                // The hash is known this early in the exact search alone, where the player ends on
                // s. In the other mode the region has to be flooded first.
                if (exact_) {
                    // The table slot is a cache miss more often than not: ask for it
                    // while the freeze test runs.
                    const std::uint64_t h = crate_hash ^ zobrist.crate[static_cast<std::size_t>(s)] ^
                                            zobrist.crate[static_cast<std::size_t>(to)] ^ zobrist.player[static_cast<std::size_t>(s)];
                    __builtin_prefetch(&table_[h & (table_.size() - 1)]);
                }
                bool loose = false;
                // The test runs on the crates after the push and starts at the one just moved. A
                // frozen crate off its storage place rules out every solution from here.
                if (frozen(to, child.crates, loose) && loose) continue;
                const int pushes = x.pushes + 1;
                // Moves only count in the search over exact positions; the other
                // one keeps them as a rough tie-break and may let them saturate.
                int moves = x.moves + dist_[static_cast<std::size_t>(behind)] + 1;
                if (!exact_) moves = std::min(moves, 0xFFFF);
                if (pushes > 0xFFFF || moves > 0xFFFF) continue;
                // After the push the player stands where the crate was; the search by region
                // replaces that by the region's first square.
                child.player = static_cast<std::uint8_t>(exact_ ? s : first_reached(child.crates, s));
                child.hash = crate_hash ^ zobrist.crate[static_cast<std::size_t>(s)] ^ zobrist.crate[static_cast<std::size_t>(to)] ^
                             zobrist.player[child.player];
                child.parent = index;
                child.pushes = static_cast<std::uint16_t>(pushes);
                child.moves = static_cast<std::uint16_t>(moves);
                child.push_square = static_cast<std::uint8_t>(s);
                child.push_dir = static_cast<std::uint8_t>(d);
                const std::int64_t old = find(child.crates, child.player, child.hash);
                if (old >= 0) {
                    Node& o = nodes_[static_cast<std::size_t>(old)];
                    // A closed state is left as it is. An open one takes over the better path in
                    // place, so parent and push always belong together.
                    if (o.closed || !better(pushes, moves, o)) continue;
                    o.parent = index;
                    o.pushes = child.pushes;
                    o.moves = child.moves;
                    o.push_square = child.push_square;
                    o.push_dir = child.push_dir;
                    // The old entry stays in the queue. The new one has the smaller key and comes
                    // out first, and the old is then skipped as closed.
                    queue_entry(static_cast<std::uint32_t>(old));
                    continue;
                }
                // The assignment is costly, so it is computed for new states only, after the
                // cheaper tests have removed what they can.
                const int h = matcher_.bound(child.crates);
                // In the second search push_bound_ is the fewest pushes known: with 10 as the
                // bound, a child with 6 pushes made and 5 still needed is dropped.
                if (h >= far || pushes + h > push_bound_) continue;
                child.bound = static_cast<std::uint16_t>(h);
                // Checked before inserting, so the number of states does not pass the limit. The
                // false ends the whole run as undecided.
                if (nodes_.size() >= limits_.max_states) return false;
                insert(child);
            }
        }
        return true;
    }

    bool unreached(int s) const { return seen_[static_cast<std::size_t>(s)] != stamp_; }

    const Map& m_;
    bool exact_;
    int push_bound_;
    SolveLimits limits_;
    std::chrono::steady_clock::time_point deadline_;
    Matcher matcher_;
    std::vector<Node> nodes_;
    std::vector<std::uint64_t> table_;
    // std::greater turns the queue around, so top gives the smallest key.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open_;
    std::vector<std::uint16_t> dist_;
    std::vector<std::uint32_t> seen_;
    std::vector<std::uint8_t> queue_;
    std::vector<std::uint32_t> seen2_;
    std::vector<int> list_;
    // Both start at 0 like the marks they are compared with; a flood raises its stamp first, so
    // untouched squares count as not seen.
    std::uint32_t stamp_ = 0, stamp2_ = 0;
    Bits walls_;
    std::uint32_t goal_ = 0;
};

// The moves of a push sequence: the shortest walk to each push, then the push.
std::string spell_out(const Map& m, const std::vector<std::pair<int, int>>& pushes) {
    // The search keeps pushes without the walks between them, so the walks are found again here by
    // playing the pushes on a copy of the crates.
    std::string out;
    Bits crates = m.crates;
    int player = m.player;
    std::vector<int> from(static_cast<std::size_t>(m.n));
    std::vector<int> via(static_cast<std::size_t>(m.n));
    for (auto [square, d] : pushes) {
        // The player must stand opposite to the direction of the push. The search saw that this
        // square can be reached, so the flood below finds it.
        const int goal = m.next[static_cast<std::size_t>(square)][d ^ 1];
        std::fill(from.begin(), from.end(), -1);
        std::vector<int> queue{player};
        // The start is its own predecessor, which marks it as visited. If the player already
        // stands at the goal, the flood does not run and the walk is empty.
        from[static_cast<std::size_t>(player)] = player;
        for (std::size_t q = 0; q < queue.size() && from[static_cast<std::size_t>(goal)] < 0; ++q) {
            const int s = queue[q];
            for (int k = 0; k < 4; ++k) {
                const int t = m.next[static_cast<std::size_t>(s)][k];
                if (t < 0 || from[static_cast<std::size_t>(t)] >= 0 || crates.test(t)) continue;
                from[static_cast<std::size_t>(t)] = s;
                via[static_cast<std::size_t>(t)] = k;
                queue.push_back(t);
            }
        }
        std::string walk;
        // Goes from the goal back to the player, so the letters come out in reverse and are
        // appended from the end.
        for (int s = goal; s != player; s = from[static_cast<std::size_t>(s)]) walk += walk_letters[via[static_cast<std::size_t>(s)]];
        out.append(walk.rbegin(), walk.rend());
        out += push_letters[d];
        crates.reset(square);
        crates.set(m.next[static_cast<std::size_t>(square)][d]);
        // The next walk starts from the square the crate has just left.
        player = square;
    }
    return out;
}

}  // namespace

const char* status_name(SolveStatus status) {
    switch (status) {
    case SolveStatus::Solved: return "solved";
    case SolveStatus::Unsolvable: return "unsolvable";
    case SolveStatus::Unknown: return "unknown";
    default: return "invalid";
    }
}

SolveResult solve(const TextLevel& level, const SolveLimits& limits) {
    const auto started = std::chrono::steady_clock::now();
    // One deadline for both searches: the second gets whatever time the first has left.
    const auto deadline = started + std::chrono::microseconds(static_cast<std::int64_t>(limits.max_seconds * 1e6));
    SolveResult result;
    auto finish = [&]() {
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return result;
    };
    // Must come before build_map, which takes for granted that there is a player.
    if (auto error = validate(level)) {
        result.status = SolveStatus::Invalid;
        result.reason = error->message;
        return finish();
    }
    Map m;
    const std::string problem = build_map(level, m);
    result.crates = census_of(level).crates;
    if (!problem.empty()) {
        // The prefix separates a level shown to have no solution from one that cannot be handled,
        // and is cut off before the reason is passed on.
        result.status = problem[0] == '-' ? SolveStatus::Unsolvable : SolveStatus::Invalid;
        result.reason = problem[0] == '-' ? problem.substr(1) : problem;
        return finish();
    }
    // The player's start, which build_map put first.
    m.player = 0;

    // The first search settles whether there is a solution and how few pushes it takes. No bound
    // on the pushes is known yet, hence INT_MAX.
    Search by_reach(m, false, INT_MAX, limits, deadline);
    const Outcome first = by_reach.run();
    result.states = by_reach.states();
    if (first != Outcome::Found) {
        // Running out of states to try is a proof, running into a limit is not, so the two get
        // different answers.
        result.status = first == Outcome::Exhausted ? SolveStatus::Unsolvable : SolveStatus::Unknown;
        if (first == Outcome::Limit) result.reason = "limit reached";
        return finish();
    }
    auto pushes = by_reach.pushes();
    result.status = SolveStatus::Solved;
    result.pushes = static_cast<int>(pushes.size());
    {
        // The second search looks for the fewest moves among solutions with that number of pushes.
        // If it hits a limit, the pushes of the first stay and the level still counts as solved.
        // Its states are counted against the limit from zero.
        Search by_moves(m, true, result.pushes, limits, deadline);
        const Outcome second = by_moves.run();
        result.states += by_moves.states();
        if (second == Outcome::Found) {
            pushes = by_moves.pushes();
            result.moves_optimal = true;
        }
    }
    result.solution = spell_out(m, pushes);
    // Every letter is one step of the player, so pushes are included in the moves.
    result.moves = static_cast<int>(result.solution.size());
    return finish();
}

bool replay_solves(const TextLevel& level, const std::string& moves, int* pushes) {
    // Plays the moves on the text itself and uses neither the map nor the search, so it can serve
    // as a check on what solve returns.
    TextLevel t = normalised(level);
    int pr = -1, pc = -1, w = 0;
    for (auto& row : t.rows) w = std::max(w, static_cast<int>(row.size()));
    // Filled up to equal width, since the moves write into squares that a shortened row would not
    // have.
    for (auto& row : t.rows) row.resize(static_cast<std::size_t>(w), ' ');
    const int h = static_cast<int>(t.rows.size());
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (t.rows[r][c] == '@' || t.rows[r][c] == '+') pr = r, pc = c;
    if (pr < 0) return false;
    auto cell = [&](int r, int c) -> char& {
        static char outside = '#';
        // The caller gets a reference it could write through, so the square is made a wall again
        // at every call. Everything outside the grid thus stops the player and the crates.
        outside = '#';
        return (r < 0 || r >= h || c < 0 || c >= w) ? outside : t.rows[r][c];
    };
    // What remains when player or crate leaves the square: storage place or floor.
    auto ground = [](char ch) { return (ch == '.' || ch == '*' || ch == '+') ? '.' : ' '; };
    auto solved = [&]() {
        for (auto& row : t.rows)
            if (row.find('$') != std::string::npos) return false;
        return true;
    };
    int count = 0;
    for (char m : moves) {
        // Moves left over after the last crate is stored make the answer false, so a solution must
        // end with the push that solves the level.
        if (solved()) return false;
        const char lower = static_cast<char>(m | 0x20);
        const int dr = lower == 'u' ? -1 : lower == 'd' ? 1 : 0;
        const int dc = lower == 'l' ? -1 : lower == 'r' ? 1 : 0;
        if (dr == 0 && dc == 0) return false;
        char& ahead = cell(pr + dr, pc + dc);
        if (ahead == '#') return false;
        const bool push = ahead == '$' || ahead == '*';
        // The case of the letter must agree with what lies ahead: 'R' onto free floor fails just
        // as 'r' against a crate does.
        if (push != (m != lower)) return false;  // upper case pushes, lower case walks
        if (push) {
            char& beyond = cell(pr + 2 * dr, pc + 2 * dc);
            // Refuses a wall, a second crate and the edge of the grid alike, as a single crate can
            // be pushed at a time.
            if (beyond != ' ' && beyond != '.') return false;
            beyond = beyond == '.' ? '*' : '$';
            // A crate pushed off a storage place uncovers it, so the player then stands on '+'.
            ahead = ground(ahead) == '.' ? '+' : '@';
            ++count;
        } else {
            ahead = ground(ahead) == '.' ? '+' : '@';
        }
        char& was = t.rows[pr][pc];
        // Clears the old square before pr and pc change, as they still name it here.
        was = ground(was);
        pr += dr;
        pc += dc;
    }
    // Written when all moves were legal, even if the level is not solved by them; the early
    // returns leave it untouched.
    if (pushes) *pushes = count;
    return solved();
}

}  // namespace trulen::levels
