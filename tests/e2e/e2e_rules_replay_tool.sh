# kdz-replay on files made here: matches whose course is known frame for frame, and files that are no replay.
# Needs no display; it runs only the command-line tool.
set -u
BUILD=${2:?build folder}
case "$BUILD" in /*) ;; *) BUILD="$PWD/$BUILD" ;; esac
TOOL="$BUILD/tools/replay/kdz-replay"
[ -x "$TOOL" ] || { echo "FAIL: no kdz-replay at $TOOL" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kdz-replay-tool.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
fail() { echo "FAIL: $*" >&2; echo "--- output ---" >&2; cat out.txt >&2 2>/dev/null; exit 1; }

# run EXPECTED_STATUS ARGS...: runs the tool into out.txt and checks its exit status.
run() {
  local want=$1; shift
  timeout -k 2 20 "$TOOL" "$@" >out.txt 2>&1
  local rc=$?
  [ "$rc" = "$want" ] || fail "kdz-replay $* exited $rc, not $want"
}
has() { grep -q -- "$1" out.txt || fail "no line matching '$1'"; }

head -c 1 /dev/zero > one.dat
: > empty.dat
head -c 20229 /dev/zero > longest.dat
head -c 20230 /dev/zero > toolong.dat
head -c 3000 /dev/zero > trailing.dat

# Both sides at 0: every round a double knock-out on its first Fight frame (Intro 181 + 1), a 240-frame pause,
# five rounds, then 240 frames of the match's end.
run 0 --hp 0 0 one.dat
has "^one.dat: 1 battle frames recorded; starting hit points Red 0, Blue 0$"
has "^round 1: double knock-out, both sides score, on battle frame 182 (Red 0 hp, Blue 0 hp)$"
has "^round 5: double knock-out, both sides score, on battle frame 1870 (Red 0 hp, Blue 0 hp)$"
has "^match: draw, Red 5 wins, Blue 5 wins, over after battle frame 2350$"
has "^note: the file ends after battle frame 1; its last byte 0x00 stood for the 2349 frames after"
[ "$(grep -c '^round' out.txt)" = 5 ] || fail "not five rounds"

# Red at 0: knock-outs with the 120-frame pause; the settings file gives the hit points.
printf '[General]\nSHOW_FPS=1\n[Gameplay]\nPLAYER1_HP=0\nPLAYER2_HP=700\n' > option.ini
run 0 one.dat
has "^round 1: knock-out, Blue wins, on battle frame 182 (Red 0 hp, Blue 700 hp)$"
has "^round 2: knock-out, Blue wins, on battle frame 484 "
has "^match: Blue wins the match, Red 0 wins, Blue 5 wins, over after battle frame 1750$"

# Nobody punches: full Fights judged by equal shares.
run 0 --ini option.ini --hp 1000 1000 longest.dat
has "^round 1: time-up, both sides score, on battle frame 1981 (Red 1000 hp, Blue 1000 hp)$"
has "^match: draw, Red 5 wins, Blue 5 wins, over after battle frame 11345$"
has "^warning: the last 8884 bytes were never played"

# One trace line per battle frame.
run 0 --hp 0 0 --trace trailing.dat
[ "$(grep -c '^frame ' out.txt)" = 2350 ] || fail "not one trace line per battle frame"
has "^frame 182 DoubleKnockOut pf 0 timer 1799 round 1 wins 1-1 drift 0.000000 | red Stance sf 181 Guard hp 0 "
has "^warning: the last 650 bytes were never played"

# Files that are no replay, and wrong arguments.
run 1 --hp 1000 1000 empty.dat;   has "empty"
run 1 --hp 1000 1000 toolong.dat; has "not a replay"
run 1 --hp 1000 1000 missing.dat; has "cannot open missing.dat"
run 1 --hp 1000 1000 .;           has "cannot read"
run 2 --hp 10 one.dat
run 2 --hp ten 10 one.dat;        has "two whole numbers"
run 2 --ini nowhere.ini one.dat;  has "cannot read nowhere.ini"
run 2 --bogus one.dat
run 2
echo "PASS e2e_rules_replay_tool" >&2
