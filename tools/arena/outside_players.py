#!/usr/bin/env python3
"""Players written apart from the arena's own, on its stdio line protocol: a check that the computer is not tuned
only to the arena's scripts.

usage: outside_players.py KDZ_ARENA PLAYER OPPONENT [arena options...]
  PLAYER: counter (waits in guard, answers what it sees about 13 frames late, jabs into a quiet opponent),
          rush (jabs and mixes follow-ups and reversals at random), switch (changes between the two every round)
  e.g. outside_players.py build/tools/arena/kdz-arena counter cpu5 --matches 100
The arena's report goes to standard error.
"""
import random
import subprocess
import sys

HOOK_LAUNCH = 13
ENDS = {"Jab": 40, "Straight": 60, "Hook": 60, "Uppercut": 100, "HitByJab": 38, "HitByStraight": 56,
        "HitByHook": 48, "HitByUppercut": 96, "GuardLight": 38, "GuardHeavy": 56}
PUNCHES = ("Jab", "Straight", "Hook", "Uppercut")


def parse(line):
    """The arena's line: frame, phase, phase frame, timer, and for each side its state, frame and hit points."""
    left, red, blue = line.split("|")
    f = left.split()
    out = {"frame": int(f[1]), "phase": f[3], "pf": int(f[5]), "timer": int(f[7])}
    for name, part in (("red", red), ("blue", blue)):
        w = part.split()
        hp, start = w[3].split("/")
        out[name] = (w[1], int(w[2]), int(hp), int(start))
    return out


class Player:
    def __init__(self, kind, seed):
        self.kind = kind
        self.rng = random.Random(seed)
        self.side = None
        self.history = []  # the other boxer by frame: (state, state_frame)
        self.lag = 13
        self.decided = None
        self.stood = 0

    def sides(self, s):
        # The arena alternates sides; the side whose state moves with our presses is found from the first press.
        return (s["red"], s["blue"]) if self.side == "red" else (s["blue"], s["red"])

    def late(self):
        """The other boxer as seen `lag` frames ago, with its frame counted on to now."""
        if len(self.history) <= self.lag:
            return ("Stance", 0)
        state, sf = self.history[-1 - self.lag]
        return (state, sf + self.lag)

    def press(self, s, round_no):
        me, him = self.sides(s)
        self.history.append((him[0], him[1]))
        if len(self.history) > 64:
            self.history.pop(0)
        if s["phase"] != "Fight":
            return ""
        state, sf = me[0], me[1]
        his, his_f = self.late()
        if len(self.history) > 1 and self.history[-2][0] != self.history[-1][0]:
            self.lag = self.rng.randint(11, 16)
        kind = self.kind
        if kind == "switch":
            kind = "counter" if round_no % 2 == 0 else "rush"
        end = ENDS.get(state, 0)
        # Answers anyone would learn: an uppercut into a hook in time, a straight into an open uppercut.
        if state == "Stance" and his == "Hook" and his_f <= HOOK_LAUNCH - 1:
            return "U"
        if his == "Uppercut" and 8 <= his_f <= 85 and (state == "Stance" or (end and sf >= end - 8)):
            return "S"
        start = s["frame"] - sf
        if end and sf >= end - 3 and self.decided != start:
            self.decided = start
            r = self.rng.random()
            if state in PUNCHES:  # a follow-up
                if kind == "rush":
                    return "J" if r < 0.5 else ("H" if r < 0.6 else "")
                return "J" if r < 0.3 else ""
            if kind == "rush":  # a reversal
                return "U" if r < 0.35 else ("J" if r < 0.6 else "")
            return "J" if r < 0.25 else ("U" if r < 0.35 else "")
        if state == "Stance":
            wait = 8 if kind == "rush" else 30
            if sf >= wait + self.rng.randint(0, 20) and his == "Stance":
                r = self.rng.random()
                if kind == "rush":
                    return "J" if r < 0.6 else ("S" if r < 0.8 else "H")
                return "J" if r < 0.85 else "S"
        return ""


def main():
    if len(sys.argv) < 4 or sys.argv[2] not in ("counter", "rush", "switch"):
        print(__doc__, file=sys.stderr)
        return 2
    arena, kind, opponent = sys.argv[1], sys.argv[2], sys.argv[3]
    proc = subprocess.Popen([arena, *sys.argv[4:], "stdio", opponent], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True, bufsize=1)
    player, seed, last_frame, round_no, last_phase = None, 0, 10**9, 0, ""
    for line in proc.stdout:
        s = parse(line)
        if s["frame"] < last_frame:  # a new match: A plays Red in even matches, Blue in odd ones
            seed += 1
            player = Player(kind, seed)
            player.side = "red" if seed % 2 == 1 else "blue"
            round_no = 0
        if s["phase"] == "Fight" and last_phase != "Fight":
            round_no += 1
        last_frame, last_phase = s["frame"], s["phase"]
        proc.stdin.write(player.press(s, round_no) + "\n")
        proc.stdin.flush()
    proc.stdin.close()
    return proc.wait()


if __name__ == "__main__":
    sys.exit(main())
