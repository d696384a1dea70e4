#!/usr/bin/env bash
# Checks that the rules play out exactly as they do at another commit: builds kdz-replay from that commit and from
# this tree, plays the same random replays through both (reports and per-frame traces) and compares them byte for
# byte. Traces are compared in the columns both builds print: the hash and gauge columns, which older builds lack,
# are dropped, the drift, which newer builds print exactly, is cut back to the six decimals older builds print (from
# the exact value, so both sides round the same number), and of the rules column (every number of the rules' state)
# the fields both builds name are kept.
# usage: scripts/check-replays.sh COMMIT [COUNT] [SEED]     (COUNT defaults to 500)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:?usage: scripts/check-replays.sh COMMIT [COUNT] [SEED]}
count=${2:-500}
seed=${3:-20261216}
work=$(mktemp -d)
trap 'git -C "$root" worktree remove --force "$work/then" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

build_tool() {  # source folder, build folder
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKDZ_TESTS=OFF -DKDZ_BENCH=OFF >"$2.log" 2>&1 &&
    cmake --build "$2" --target kdz-replay -j"$(nproc)" >>"$2.log" 2>&1 || { tail -n 30 "$2.log"; exit 1; }
}
git -C "$root" worktree add --detach "$work/then" "$commit" >/dev/null
build_tool "$work/then" "$work/build-then"
build_tool "$root" "$work/build-now"
python3 "$root/scripts/replay_cases.py" "$work/cases" "$count" "$seed"

# Builds whose report ends where the file does are asked to play on past it, as older builds always do.
for tool in then now; do
  declare "play_on_$tool="
  "$work/build-$tool/tools/replay/kdz-replay" --help 2>&1 | grep -q -- --play-on && declare "play_on_$tool=--play-on"
done

differ=0
while read -r name red blue; do
  for tool in then now; do
    on="play_on_$tool"
    # shellcheck disable=SC2086
    "$work/build-$tool/tools/replay/kdz-replay" ${!on} --hp "$red" "$blue" "$work/cases/$name" >"$work/$tool.report" 2>&1 || true
    # shellcheck disable=SC2086
    "$work/build-$tool/tools/replay/kdz-replay" ${!on} --trace --hp "$red" "$blue" "$work/cases/$name" \
      >"$work/$tool.raw" 2>&1 || true
  done
  python3 "$root/scripts/trace_columns.py" "$work/then.raw" "$work/now.raw" "$work/then.trace" "$work/now.trace"
  if ! cmp -s "$work/then.report" "$work/now.report" || ! cmp -s "$work/then.trace" "$work/now.trace"; then
    echo "differs: $name (--hp $red $blue)"
    diff "$work/then.trace" "$work/now.trace" | head -n 6
    differ=$((differ + 1))
  fi
done <"$work/cases/cases.txt"
echo "$count replays compared with $commit: $differ differ"
[ "$differ" -eq 0 ]
