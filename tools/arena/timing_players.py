#!/usr/bin/env python3
"""Players on the arena's stdio line protocol that play on timing and on the opponent's memory:

  trapper  jabs on a loose beat; once free again it waits a few frames and then throws an uppercut, timed to ride
           through a jab the other side throws to be first (a frame trap), or a straight now and then
  shifter  changes its habits every 10 seconds of a round: a spell of uppercut reversals and no follow-ups, then a
           spell of jab follow-ups and jab reversals, so that what the other side learnt in one spell misleads it in
           the next
  hooker   leads and follows up with hooks at a random beat, jabs only as a reversal: a player who feeds on an
           opponent that meets too few hooks

All see the other boxer 11 to 16 frames late, uppercut a hook they see early enough and straight an uppercut left open.
usage: timing_players.py KDZ_ARENA PLAYER OPPONENT [arena options...]
  e.g. timing_players.py build/tools/arena/kdz-arena trapper cpu5 --matches 100
The arena's report goes to standard error.
"""
import os
import random
import subprocess
import sys

sys.dont_write_bytecode = True  # no cache folder left beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from outside_players import ENDS, HOOK_LAUNCH, PUNCHES, parse  # noqa: E402

KINDS = ("trapper", "shifter", "hooker")
SPELL = 625  # frames of a shifter's spell (10 seconds)


class Timer:
    def __init__(self, kind, seed):
        self.kind = kind
        self.rng = random.Random(seed)
        self.side = None
        self.history = []  # the other boxer by frame: (state, state_frame)
        self.lag = 13
        self.decided = None
        self.wait = self.rng.randint(4, 20)
        self.trap_at = None  # trapper: the stance frame of its trap, None for none

    def sides(self, s):
        return (s["red"], s["blue"]) if self.side == "red" else (s["blue"], s["red"])

    def late(self):
        if len(self.history) <= self.lag:
            return ("Stance", 0)
        state, sf = self.history[-1 - self.lag]
        return (state, sf + self.lag)

    def turn(self, state, pf):
        """What it queues as a punch or a reaction of its own ends."""
        r = self.rng.random()
        punch = state in PUNCHES
        if self.kind == "trapper":
            if punch:
                self.trap_at = self.rng.randint(2, 5) if r < 0.6 else None
                return ""
            return "J" if r < 0.2 else ""
        if self.kind == "shifter":
            uppercuts = (pf // SPELL) % 2 == 0
            if uppercuts:
                return "" if punch else ("U" if r < 0.6 else "")
            return "J" if r < (0.7 if punch else 0.4) else ""
        # hooker
        if punch:
            return "H" if r < 0.4 else ""
        return "J" if r < 0.3 else ""

    def press(self, s):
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
        end = ENDS.get(state, 0)
        if state == "Stance" and his == "Hook" and his_f <= HOOK_LAUNCH - 1:
            return "U"
        if his == "Uppercut" and 8 <= his_f <= 85 and (state == "Stance" or (end and sf >= end - 8)):
            return "S"
        start = s["frame"] - sf
        if end and sf >= end - 3 and self.decided != start:
            self.decided = start
            return self.turn(state, s["pf"])
        if state != "Stance":
            return ""
        if self.trap_at is not None and sf >= self.trap_at:
            self.trap_at = None
            return "U" if self.rng.random() < 0.8 else "S"
        if sf >= self.wait and his == "Stance":
            self.wait = self.rng.randint(4, 20) if self.kind != "trapper" else self.rng.randint(10, 30)
            if self.kind == "hooker":
                return "H" if self.rng.random() < 0.7 else "J"
            return "J" if self.rng.random() < 0.85 else "S"
        return ""


def main():
    if len(sys.argv) < 4 or sys.argv[2] not in KINDS:
        print(__doc__, file=sys.stderr)
        return 2
    arena, kind, opponent = sys.argv[1], sys.argv[2], sys.argv[3]
    proc = subprocess.Popen([arena, *sys.argv[4:], "stdio", opponent], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True, bufsize=1)
    player, seed, last_frame = None, 0, 10**9
    for line in proc.stdout:
        s = parse(line)
        if s["frame"] < last_frame:  # a new match: A plays Red in even matches, Blue in odd ones
            seed += 1
            player = Timer(kind, seed)
            player.side = "red" if seed % 2 == 1 else "blue"
        last_frame = s["frame"]
        proc.stdin.write(player.press(s) + "\n")
        proc.stdin.flush()
    proc.stdin.close()
    return proc.wait()


if __name__ == "__main__":
    sys.exit(main())
