#!/usr/bin/env python3
"""Filters a kdz-replay trace (stdin to stdout) down to the columns every build prints: drops the gauge ("shown")
and hash columns and prints the drift with six decimals, rounded from the value the line gives. Other lines pass."""
import re
import sys

DRIFT = re.compile(r" drift (\S+) \|")
for line in sys.stdin:
    if line.startswith("frame "):
        line = re.sub(r" \| hash [0-9a-f]{16}$", "", line.rstrip("\n"))
        line = re.sub(r" \| shown red \S+ blue \S+$", "", line)
        line = DRIFT.sub(lambda m: " drift %.6f |" % float(m.group(1)), line) + "\n"
    sys.stdout.write(line)
