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


class LateEyes:
    """What every outside player shares: the side it plays, and the other boxer seen 11 to 16 frames late (a new lag
    drawn each time the other's state changes). Its generator is the player's own; nothing here draws from it before
    the first frame."""

    def __init__(self, kind, seed):
        self.kind = kind
        self.rng = random.Random(seed)
        self.side = None
        self.history = []  # the other boxer by frame: (state, state_frame)
        self.lag = 13
        self.decided = None  # the start frame of the punch or reaction whose end it last decided on

    def sides(self, s):
        # The arena alternates sides; A plays Red in even matches, Blue in odd ones.
        return (s["red"], s["blue"]) if self.side == "red" else (s["blue"], s["red"])

    def late(self):
        """The other boxer as seen `lag` frames ago, with its frame counted on to now."""
        if len(self.history) <= self.lag:
            return ("Stance", 0)
        state, sf = self.history[-1 - self.lag]
        return (state, sf + self.lag)

    def look(self, s):
        """Takes in this frame's screen; returns (me, him) as they are now."""
        me, him = self.sides(s)
        self.history.append((him[0], him[1]))
        if len(self.history) > 64:
            self.history.pop(0)
        return me, him

    def seen_late(self):
        """The other boxer as seen late; draws a new lag when its state has just changed."""
        seen = self.late()
        if len(self.history) > 1 and self.history[-2][0] != self.history[-1][0]:
            self.lag = self.rng.randint(11, 16)
        return seen

    def turn_due(self, s, state, sf):
        """True once for each punch or reaction of its own, three frames before it ends: the time to queue."""
        end = ENDS.get(state, 0)
        start = s["frame"] - sf
        if end and sf >= end - 3 and self.decided != start:
            self.decided = start
            return True
        return False


def answer(state, sf, his, his_f):
    """Answers anyone would learn: an uppercut into a hook in time, a straight into an open uppercut; "" for none."""
    end = ENDS.get(state, 0)
    if state == "Stance" and his == "Hook" and his_f <= HOOK_LAUNCH - 1:
        return "U"
    if his == "Uppercut" and 8 <= his_f <= 85 and (state == "Stance" or (end and sf >= end - 8)):
        return "S"
    return ""


def run(make_player, kinds, usage):
    """Plays `make_player(kind, seed)`, fresh each match, through the arena the command line names; its exit code.
    A player's press(s, round_no) gets each line parsed and the round's number within the match."""
    if len(sys.argv) < 4 or sys.argv[2] not in kinds:
        print(usage, file=sys.stderr)
        return 2
    arena, kind, opponent = sys.argv[1], sys.argv[2], sys.argv[3]
    proc = subprocess.Popen([arena, *sys.argv[4:], "stdio", opponent], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True, bufsize=1)
    player, seed, last_frame, round_no, last_phase = None, 0, 10**9, 0, ""
    for line in proc.stdout:
        s = parse(line)
        if s["frame"] < last_frame:  # a new match
            seed += 1
            player = make_player(kind, seed)
            player.side = "red" if seed % 2 == 1 else "blue"
            round_no = 0
        if s["phase"] == "Fight" and last_phase != "Fight":
            round_no += 1
        last_frame, last_phase = s["frame"], s["phase"]
        proc.stdin.write(player.press(s, round_no) + "\n")
        proc.stdin.flush()
    proc.stdin.close()
    return proc.wait()


class Player(LateEyes):
    def press(self, s, round_no):
        me, _ = self.look(s)
        if s["phase"] != "Fight":
            return ""
        state, sf = me[0], me[1]
        his, his_f = self.seen_late()
        kind = self.kind
        if kind == "switch":
            kind = "counter" if round_no % 2 == 0 else "rush"
        known = answer(state, sf, his, his_f)
        if known:
            return known
        if self.turn_due(s, state, sf):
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
    return run(Player, ("counter", "rush", "switch"), __doc__)


if __name__ == "__main__":
    sys.exit(main())
