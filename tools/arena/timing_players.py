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
import sys

sys.dont_write_bytecode = True  # no cache folder left beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from outside_players import PUNCHES, LateEyes, answer, run  # noqa: E402

KINDS = ("trapper", "shifter", "hooker")
SPELL = 625  # frames of a shifter's spell (10 seconds)


class Timer(LateEyes):
    def __init__(self, kind, seed):
        super().__init__(kind, seed)
        self.wait = self.rng.randint(4, 20)
        self.trap_at = None  # trapper: the stance frame of its trap, None for none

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

    def press(self, s, _round_no):
        me, _ = self.look(s)
        if s["phase"] != "Fight":
            return ""
        state, sf = me[0], me[1]
        his, his_f = self.seen_late()
        known = answer(state, sf, his, his_f)
        if known:
            return known
        if self.turn_due(s, state, sf):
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
    return run(Timer, KINDS, __doc__)


if __name__ == "__main__":
    sys.exit(main())
