#!/usr/bin/env python3
"""Makes corpus candidates from hand-drawn rooms: crates start on storage
places chosen among the room's '.' squares, then random pulls (a push played
backwards, so every start is solvable) carry them away; the player ends
anywhere in his last reach. Usage: scramble.py ROOMS.txt SEED CRATES PULLS
[COUNT]; prints levels in the plain notation, each titled with its room, seed
and crate count. The solver then proves each one's push count."""
import random
import sys

STEP = [(-1, 0), (1, 0), (0, -1), (0, 1)]


def rooms(text):
    out, title, rows = [], None, []
    for line in text.splitlines() + [""]:
        if not line.strip():
            if rows:
                out.append((title, rows))
            title, rows = None, []
        elif "#" in line:
            rows.append(line)
        else:
            title = line.strip()
    return out


def scramble(title, rows, rng, crates, pulls):
    h = len(rows)
    w = max(len(r) for r in rows)
    grid = [r.ljust(w) for r in rows]
    floor = set()
    # The room is what a flood from the first '.' reaches.
    goals = [(r, c) for r in range(h) for c in range(w) if grid[r][c] == "."]
    stack = [goals[0]]
    while stack:
        r, c = stack.pop()
        if (r, c) in floor:
            continue
        floor.add((r, c))
        for dr, dc in STEP:
            if grid[r + dr][c + dc] != "#":
                stack.append((r + dr, c + dc))
    if len(goals) < crates:
        return None
    targets = set(rng.sample(goals, crates))
    boxes = set(targets)
    player = rng.choice(sorted(floor - boxes))

    def reach(frm):
        seen, stack = {frm}, [frm]
        while stack:
            r, c = stack.pop()
            for dr, dc in STEP:
                n = (r + dr, c + dc)
                if n in floor and n not in boxes and n not in seen:
                    seen.add(n)
                    stack.append(n)
        return seen

    # Walking distance of each square from the storage places: pulls that
    # carry a crate farther away are preferred, else the crates mostly dither.
    away = {t: 0 for t in targets}
    frontier = list(targets)
    while frontier:
        nxt = []
        for (r, c) in frontier:
            for dr, dc in STEP:
                n = (r + dr, c + dc)
                if n in floor and n not in away:
                    away[n] = away[(r, c)] + 1
                    nxt.append(n)
        frontier = nxt
    last = None
    for _ in range(pulls):
        seen = reach(player)
        moves = []
        for (r, c) in boxes:
            for dr, dc in STEP:
                p = (r + dr, c + dc)
                q = (r + 2 * dr, c + 2 * dc)
                if p in seen and q in floor and q not in boxes:
                    moves.append(((r, c), p, q))
        if not moves:
            break
        # Keep pulling the same crate now and then: long hauls make deep starts.
        same = [m for m in moves if m[0] == last]
        farther = [m for m in moves if away[m[1]] > away[m[0]]]
        pick = rng.random()
        if same and pick < 0.5:
            moves = same
        elif farther and pick < 0.9:
            moves = farther
        box, p, q = rng.choice(moves)
        boxes.remove(box)
        boxes.add(p)
        player, last = q, p
    if len(boxes - targets) < (crates + 1) // 2:
        return None
    player = rng.choice(sorted(reach(player)))
    lines = []
    for r in range(h):
        line = ""
        for c in range(w):
            ch = grid[r][c]
            if ch == "#":
                line += "#"
                continue
            if (r, c) not in floor:
                line += " "
                continue
            t, b = (r, c) in targets, (r, c) in boxes
            if b:
                line += "*" if t else "$"
            elif (r, c) == player:
                line += "+" if t else "@"
            else:
                line += "." if t else " "
        lines.append(line.rstrip())
    return lines


def main():
    text = open(sys.argv[1]).read()
    seed, crates, pulls = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    count = int(sys.argv[5]) if len(sys.argv) > 5 else 1
    rng = random.Random(seed)
    for title, rows in rooms(text):
        made, tries = 0, 0
        while made < count and tries < 20 * count:
            tries += 1
            lines = scramble(title, rows, rng, crates, pulls)
            if lines is None:
                continue
            print(f"{title}, seed {seed}, {crates} crates")
            print("\n".join(lines))
            print()
            made += 1


if __name__ == "__main__":
    main()
