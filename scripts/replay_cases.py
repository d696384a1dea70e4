#!/usr/bin/env python3
"""Writes random replay files and the starting hit points to play each with, for comparing two builds' rules.

usage: replay_cases.py FOLDER COUNT [SEED]
Writes FOLDER/NNNN.dat and FOLDER/cases.txt (one line per file: name, Red's and Blue's starting hit points).
Input styles: keyboard-like taps, pad-like held buttons, mashing, and mixes; lengths up to a whole match; starting
hit points from 0 and small values through negatives to the 32-bit extremes.
"""
import os
import random
import sys

LONGEST_MATCH = 9 * (181 + 1800 + 240) + 240
HP_CHOICES = [0, 1, 15, 140, 500, 1000, 1020, 2000, -1, -15, -1000, 2147483647, -2147483647, 1073741824,
              -1073741824, 99999]


def keyboard(rng, n):
    out = bytearray(n)
    density = rng.choice([0.01, 0.03, 0.08, 0.2])
    for i in range(n):
        for shift in (0, 4):
            if rng.random() < density:
                out[i] |= rng.choice([1, 2, 4, 8]) << shift
    return out


def pad(rng, n):
    # A held button asks on every frame it is down and once more on the frame it is let go.
    out = bytearray(n)
    for shift in (0, 4):
        i = 0
        while i < n:
            if rng.random() < 0.1:
                bit = rng.choice([1, 2, 4, 8]) << shift
                hold = rng.randint(1, 90)
                for k in range(i, min(n, i + hold + 1)):
                    out[k] |= bit
                i += hold + 1
            i += rng.randint(1, 40)
    return out


def mashed(rng, n):
    return bytearray(rng.getrandbits(8) for _ in range(n))


def one_sided(rng, n):
    out = keyboard(rng, n)
    mask = 0x0F if rng.random() < 0.5 else 0xF0
    return bytearray(b & mask for b in out)


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 20261216)
    os.makedirs(folder, exist_ok=True)
    styles = [keyboard, pad, mashed, one_sided]
    lines = []
    for k in range(count):
        n = rng.choice([1, rng.randint(1, 400), rng.randint(400, 6000), rng.randint(6000, LONGEST_MATCH)])
        data = bytearray()
        while len(data) < n:  # several styles in one file, as real matches change pace
            part = rng.randint(1, n - len(data))
            data += rng.choice(styles)(rng, part)
        name = "%04d.dat" % k
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        red = rng.choice(HP_CHOICES) if rng.random() < 0.5 else rng.randint(-3000, 3000)
        blue = rng.choice(HP_CHOICES) if rng.random() < 0.5 else rng.randint(-3000, 3000)
        lines.append("%s %d %d\n" % (name, red, blue))
    with open(os.path.join(folder, "cases.txt"), "w") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
