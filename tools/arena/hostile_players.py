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
import sys

sys.dont_write_bytecode = True  # no cache folder left beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from outside_players import ENDS, PUNCHES, LateEyes, answer, run  # noqa: E402

KEY = {"Jab": "J", "Straight": "S", "Hook": "H", "Uppercut": "U"}
KINDS = ("mirror", "baiter", "biased")


class Hostile(LateEyes):
    def __init__(self, kind, seed):
        super().__init__(kind, seed)
        self.his_last = None       # the last punch it saw the other side throw
        self.answers = {}          # baiter: what the other side did as its guard reaction ended, counted
        self.watch = None          # baiter: frames left watching for that answer
        self.favourite = self.rng.choice(PUNCHES)
        self.wait = self.rng.randint(5, 25)

    def favourite_answer(self):
        if not self.answers:
            return "none"
        return max(self.answers, key=lambda k: self.answers[k])

    def press(self, s, _round_no):
        me, _ = self.look(s)
        if s["phase"] != "Fight":
            return ""
        state, sf = me[0], me[1]
        his, his_f = self.seen_late()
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
        known = answer(state, sf, his, his_f)
        if known:
            return known
        if self.turn_due(s, state, sf):
            r = self.rng.random()
            if self.kind == "mirror":
                return KEY[self.his_last] if self.his_last and r < 0.5 else ""
            if self.kind == "baiter":
                if state == "Jab":  # the bait was guarded: lay for its favourite answer
                    theirs = self.favourite_answer()
                    if theirs == "Uppercut":
                        return ""  # stand: the uppercut is guarded and then straighted
                    if theirs in ("Jab", "Straight"):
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
    return run(Hostile, KINDS, __doc__)


if __name__ == "__main__":
    sys.exit(main())
