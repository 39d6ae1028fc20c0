// Symmetric positions folded: one record for a state and its mirror images.
//
// A room drawn round a centre (four chambers, four wings) maps onto itself
// under some of the eight turns and reflections of the square grid. Such a
// map g that also sends the storage places onto storage places, the start's
// crates onto the start's crates and, where asked, the start's player square
// onto itself, is a symmetry of the search: a key stands for all its images,
// its canonical form being the least of them (crates in rising order, then
// the player's square, compared byte by byte).
//
// What it keeps true, and why no fewest count changes:
// 1. g is a bijection of the floor that keeps every neighbour (a turn or a
//    reflection of the grid keeps adjacency, and it sends floor to floor), so
//    it sends each push, pull and walk to one of the same kind, and a
//    walk's length to the same length.
// 2. g fixes the storage places, the start's crates and (for a group made
//    with the player) the start itself, so the fewest pushes and walks from
//    the start to a state S equal those to g(S), and so do those from S to
//    the solved position. Every bound the searches use (push distances to the
//    storage places or to the start's squares, dead squares, frozen crates,
//    corrals) is a function of the room, the storage places and the start's
//    crates only, so it gives S and g(S) the same value and prunes both or
//    neither.
// 3. So folding S and g(S) into one record is a search of the quotient
//    graph, whose distances between classes are the distances between their
//    members: a fewest-push or fewest-walk count found there is one of the
//    real game. A solution is read back as moves by replaying it from the real
//    start, at each record picking the push whose canonical child is the next
//    record and whose walks add up (solver_meet).
// The trivial group (a room with no symmetry, almost every level) folds
// nothing and costs nothing: the searches ask `folds()` first.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/solver_board.h"

namespace trulen::levels::solver {

class Symmetry {
public:
    // The maps of the board's room that keep its storage places and its
    // start's crates, and with `keep_player` its start's player square too.
    Symmetry(const SolverBoard& b, bool keep_player);

    bool folds() const { return !maps_.empty(); }
    // The group's size, the identity counted.
    int size() const { return static_cast<int>(maps_.size()) + 1; }

    // Turns a packed key (crates in rising order, then the player's square)
    // into its canonical form in place.
    void canonical(std::uint8_t* key) const;

    // The same for many keys of one crate set and different player squares
    // (a state's partners): `prepare` maps the crates (rising squares) once,
    // `canonical_prepared` then folds a key of those crates.
    void prepare(const std::vector<int>& crates);
    void canonical_prepared(std::uint8_t* key) const;

    // The square a map sends s to (map 0 is the identity), for the tests.
    int image(int map, int s) const { return map == 0 ? s : maps_[map - 1][s]; }

private:
    int crates_;
    std::vector<std::vector<std::uint8_t>> maps_;  // the group less the identity: square -> square
    mutable std::vector<std::uint8_t> scratch_, original_;
    std::vector<std::vector<std::uint8_t>> images_;  // per map: the prepared crates' images in rising order
};

}  // namespace trulen::levels::solver
