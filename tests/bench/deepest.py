#!/usr/bin/env python3
"""Puts crates into a hand-drawn room where they are many pushes from home: a
breadth-first search of pulls (pushes played backwards, so every start is
solvable) from the crates on all the room's storage places ('.'), the player
anywhere, up to a cap of positions; the start is picked from the deepest
complete layer (fewest crates left on storage places, then at random by SEED).
With ROUNDS above 1 the search starts again from the position picked, for
rooms whose first search the cap cuts short. The solver proves each start's
push count. Usage: deepest.py ROOMS.txt SEED CAP [ROUNDS [TITLE]] (TITLE:
that room alone); prints levels in the plain notation, titled with the room,
seed and crate count."""
import random
import sys

from scramble import rooms  # the same room files

STEP = [(-1, 0), (1, 0), (0, -1), (0, 1)]


class Room:
    def __init__(self, rows):
        self.h = len(rows)
        self.w = max(len(r) for r in rows)
        self.grid = [r.ljust(self.w) for r in rows]
        self.goals = frozenset((r, c) for r in range(self.h) for c in range(self.w) if self.grid[r][c] == ".")
        self.floor, stack = set(), [min(self.goals)]
        while stack:
            p = stack.pop()
            if p in self.floor:
                continue
            self.floor.add(p)
            for dr, dc in STEP:
                q = (p[0] + dr, p[1] + dc)
                if self.grid[q[0]][q[1]] != "#":
                    stack.append(q)

    def reach(self, boxes, frm):
        seen, stack = {frm}, [frm]
        while stack:
            r, c = stack.pop()
            for dr, dc in STEP:
                n = (r + dr, c + dc)
                if n in self.floor and n not in boxes and n not in seen:
                    seen.add(n)
                    stack.append(n)
        return seen

    def deepest(self, roots, cap):
        """The deepest layer of pulls from `roots` (crates, player square)."""
        seen, layer = set(), []
        for boxes, player in roots:
            key = (boxes, min(self.reach(boxes, player)))
            if key not in seen:
                seen.add(key)
                layer.append(key)
        while True:
            nxt = []
            for boxes, player in layer:
                area = self.reach(boxes, player)
                for (r, c) in boxes:
                    for dr, dc in STEP:
                        p, q = (r + dr, c + dc), (r + 2 * dr, c + 2 * dc)
                        if p in area and q in self.floor and q not in boxes:
                            moved = (boxes - {(r, c)}) | {p}
                            key = (moved, min(self.reach(moved, q)))
                            if key not in seen:
                                seen.add(key)
                                nxt.append(key)
                if len(seen) >= cap:
                    break
            # A layer the cap cut short is not the deepest one known.
            if not nxt or len(seen) >= cap:
                return layer
            layer = nxt

    def text(self, boxes, player):
        lines = []
        for r in range(self.h):
            line = ""
            for c in range(self.w):
                if self.grid[r][c] == "#" or (r, c) not in self.floor:
                    line += "#" if self.grid[r][c] == "#" else " "
                    continue
                t, b = (r, c) in self.goals, (r, c) in boxes
                line += ("*" if t else "$") if b else ("+" if t else "@") if (r, c) == player else ("." if t else " ")
            lines.append(line.rstrip())
        return lines


def main():
    seed, cap = int(sys.argv[2]), int(sys.argv[3])
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    only = sys.argv[5] if len(sys.argv) > 5 else None
    for title, rows in rooms(open(sys.argv[1]).read()):
        if only is not None and title != only:
            continue
        rng = random.Random(seed)  # each room on its own: the same start alone or among others
        room = Room(rows)
        roots = [(room.goals, p) for p in sorted(room.floor - room.goals)]
        for _ in range(rounds):
            layer = room.deepest(roots, cap)
            fewest = min(len(b & room.goals) for b, _ in layer)
            boxes, player = rng.choice(sorted((s for s in layer if len(s[0] & room.goals) == fewest),
                                              key=lambda s: (sorted(s[0]), s[1])))
            player = rng.choice(sorted(room.reach(boxes, player)))
            roots = [(boxes, player)]
        print(f"{title}, seed {seed}, {len(room.goals)} crates")
        print("\n".join(room.text(boxes, player)))
        print()


if __name__ == "__main__":
    main()
