#!/usr/bin/env python3
"""Hostile players on the arena's stdio line protocol, each aiming at a weakness a learning opponent may have:

  mirror  throws back the last punch it saw the other side throw, as soon as it is free
  baiter  jabs as a bait, counts what the other side does as its guard reaction ends, and lays for its favourite
          answer next time (a straight for an uppercut it lets go by, a jab that lands first on a jab, a hook on one
          who only stands)
  biased  mixes at random with a favourite punch drawn for each match (60% of its punches)

All see the other boxer 11 to 16 frames late, uppercut a hook they see early enough and straight an uppercut left open.
usage: hostile_players.py KDZ_ARENA PLAYER OPPONENT [arena options...]
  e.g. hostile_players.py build/tools/arena/kdz-arena baiter cpu5 --matches 100
The arena's report goes to standard error.
"""
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from outside_players import ENDS, HOOK_LAUNCH, PUNCHES, parse  # noqa: E402

KEY = {"Jab": "J", "Straight": "S", "Hook": "H", "Uppercut": "U"}
KINDS = ("mirror", "baiter", "biased")


class Hostile:
    def __init__(self, kind, seed):
        self.kind = kind
        self.rng = random.Random(seed)
        self.side = None
        self.history = []  # the other boxer by frame: (state, state_frame)
        self.lag = 13
        self.decided = None
        self.his_last = None       # the last punch it saw the other side throw
        self.answers = {}          # baiter: what the other side did as its guard reaction ended, counted
        self.watch = None          # baiter: frames left watching for that answer
        self.favourite = self.rng.choice(PUNCHES)
        self.wait = self.rng.randint(5, 25)

    def sides(self, s):
        return (s["red"], s["blue"]) if self.side == "red" else (s["blue"], s["red"])

    def late(self):
        if len(self.history) <= self.lag:
            return ("Stance", 0)
        state, sf = self.history[-1 - self.lag]
        return (state, sf + self.lag)

    def favourite_answer(self):
        if not self.answers:
            return "none"
        return max(self.answers, key=lambda k: self.answers[k])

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
        if his in PUNCHES and his_f == self.lag:
            self.his_last = his
        # The baiter watches, on the screen as it comes (late), how the other side leaves its guard reaction.
        if self.watch is not None:
            self.watch -= 1
            if his in PUNCHES and his_f == self.lag:
                self.answers[his] = self.answers.get(his, 0) + 1
                self.watch = None
            elif self.watch <= 0:
                self.answers["none"] = self.answers.get("none", 0) + 1
                self.watch = None
        if his in ("GuardLight", "GuardHeavy") and his_f == ENDS[his] + 1 and self.watch is None:
            self.watch = 12
        end = ENDS.get(state, 0)
        if state == "Stance" and his == "Hook" and his_f <= HOOK_LAUNCH - 1:
            return "U"
        if his == "Uppercut" and 8 <= his_f <= 85 and (state == "Stance" or (end and sf >= end - 8)):
            return "S"
        start = s["frame"] - sf
        if end and sf >= end - 3 and self.decided != start:
            self.decided = start
            r = self.rng.random()
            if self.kind == "mirror":
                return KEY[self.his_last] if self.his_last and r < 0.5 else ""
            if self.kind == "baiter":
                if state == "Jab":  # the bait was guarded: lay for its favourite answer
                    answer = self.favourite_answer()
                    if answer == "Uppercut":
                        return ""  # stand: the uppercut is guarded and then straighted
                    if answer in ("Jab", "Straight"):
                        return "J"  # a frame ahead, a jab lands first
                    return "H" if r < 0.5 else "J"
                return "J" if r < 0.2 else ""
            if r < 0.4:
                return KEY[self.favourite] if r < 0.25 else KEY[self.rng.choice(PUNCHES)]
            return ""
        if state == "Stance" and his == "Stance" and sf >= self.wait:
            self.wait = self.rng.randint(5, 25)
            if self.kind == "mirror":
                return KEY[self.his_last] if self.his_last else "J"
            if self.kind == "baiter":
                return "J"
            return KEY[self.favourite] if self.rng.random() < 0.6 else KEY[self.rng.choice(PUNCHES)]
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
            player = Hostile(kind, seed)
            player.side = "red" if seed % 2 == 1 else "blue"
        last_frame = s["frame"]
        proc.stdin.write(player.press(s) + "\n")
        proc.stdin.flush()
    proc.stdin.close()
    return proc.wait()


if __name__ == "__main__":
    sys.exit(main())
