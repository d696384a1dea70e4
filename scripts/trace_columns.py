#!/usr/bin/env python3
"""Cuts two kdz-replay traces down to the columns both builds print, so that they can be compared byte for byte.

usage: trace_columns.py THEN_TRACE NOW_TRACE THEN_OUT NOW_OUT

Drops the hash and the gauge ("shown") columns and prints the drift with six decimals, rounded from the value the line
gives (older builds print only those). The "rules" column (every number of the rules' state, named on the trace's
first line) is kept for the names both traces give, in the first trace's order; a trace without it loses it in both.
Other lines pass."""
import re
import sys

DRIFT = re.compile(r" drift (\S+) \|")
RULES = re.compile(r" \| rules((?: \S+)*)$")


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    names = None
    for line in lines:
        if line.startswith("trace rules:"):
            names = line.split()[2:]
            break
    return lines, names


def cut(lines, names, common):
    out = []
    for line in lines:
        if line.startswith("trace rules:"):
            continue
        if line.startswith("frame "):
            line = re.sub(r" \| hash [0-9a-f]{16}$", "", line)
            rules = ""
            m = RULES.search(line)
            if m:
                line = line[: m.start()]
                if common and names:
                    values = dict(zip(names, m.group(1).split()))
                    rules = " | rules " + " ".join(n + "=" + values.get(n, "?") for n in common)
            line = re.sub(r" \| shown red \S+ blue \S+$", "", line)
            line = DRIFT.sub(lambda d: " drift %.6f |" % float(d.group(1)), line) + rules
        out.append(line + "\n")
    return out


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    then_lines, then_names = read(sys.argv[1])
    now_lines, now_names = read(sys.argv[2])
    common = [n for n in then_names if n in set(now_names)] if then_names and now_names else []
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        f.writelines(cut(then_lines, then_names, common))
    with open(sys.argv[4], "w", encoding="utf-8") as f:
        f.writelines(cut(now_lines, now_names, common))


main()
