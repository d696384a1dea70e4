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
fail() { echo "FAIL: $*" >&2; echo "--- output ---" >&2; head -c 4000 out.txt >&2 2>/dev/null; exit 1; }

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
# five rounds, then 240 frames of the match's end (played on past the file's one byte, as the game's P plays it).
run 0 --hp 0 0 --play-on one.dat
has "^one.dat: 1 battle frames recorded; starting hit points Red 0, Blue 0$"
has "^round 1: double knock-out, both sides score, on battle frame 182 (Red 0 hp, Blue 0 hp)$"
has "^round 5: double knock-out, both sides score, on battle frame 1870 (Red 0 hp, Blue 0 hp)$"
has "^match: draw, Red 5 wins, Blue 5 wins, over after battle frame 2350$"
has "^note: the file ends after battle frame 1; its last byte 0x00 stood for the 2349 frames after"
[ "$(grep -c '^round' out.txt)" = 5 ] || fail "not five rounds"

# Red at 0: knock-outs with the 120-frame pause; the settings file gives the hit points.
printf '[General]\nSHOW_FPS=1\n[Gameplay]\nPLAYER1_HP=0\nPLAYER2_HP=700\n' > option.ini
run 0 --play-on one.dat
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
has "^frame 182 DoubleKnockOut pf 0 timer 1799 round 1 wins 1-1 drift 0 | red Stance sf 181 Guard hp 0 "
has "^frame 182 .* | shown red 0 blue 0 | rules .* | hash [0-9a-f]\{16\}$"
# The rules column: every number of the rules' state, named once on the first line, the starting hit points with them.
has "^trace rules: match.phase match.phase_frame .* red.hp red.start_hp .* replay_byte$"
has "^frame 182 DoubleKnockOut .* | rules 3 0 1 1 1 1799 0 1 1 0 0 0 0 181 "
has "^warning: the last 650 bytes were never played"

# The drift and the gauges are printed exactly: a jab's scroll of 0.02 a frame is no round decimal in binary, and a
# gauge trails by a 180th of the starting hit points a frame.
printf '\002' > jab.dat
head -c 181 /dev/zero > intro.dat; cat intro.dat jab.dat > jab-in-fight.dat
run 0 --hp 1000 1000 --trace --play-on jab-in-fight.dat
has "^frame 183 Fight .* drift 0.019999999552965164 | red Jab "
has "^frame 18[4-9] Fight .* | shown red 1000 blue 99[0-9]\.[0-9]\{6,\} | rules .* | hash "

# A file that ends before the match does was left there (R, or the game closed): the report ends with it and
# invents no rounds; the trace ends there too.
run 0 --hp 1000 1000 intro.dat
has "^match: left after battle frame 181, where the file ends, in round 1 with Red 0 wins, Blue 0 wins (Red 1000 hp, Blue 1000 hp)"
[ "$(grep -c '^round' out.txt)" = 0 ] || fail "rounds reported past the file's end"
head -c 2000 /dev/zero > round2.dat
run 0 --hp 1000 1000 --trace round2.dat
has "^round 1: time-up, both sides score, on battle frame 1981 "
has "^match: left after battle frame 2000, where the file ends, in round 1 with Red 1 wins, Blue 1 wins"
[ "$(grep -c '^round [0-9]' out.txt)" = 1 ] || fail "rounds reported past the file's end"
[ "$(grep -c '^frame ' out.txt)" = 2000 ] || fail "the trace goes past the file's end"

# Files that are no replay, and wrong arguments.
# An empty file is a recording of a match nobody played: every round a time-up draw, with a note.
run 0 --hp 1000 1000 empty.dat
has "^note: empty.dat is empty"
has "^round 5: time-up, both sides score"
has "^match: draw, Red 5 wins, Blue 5 wins, over after battle frame 11345$"

# The whole 32-bit range of hit points, as the settings file allows.
run 0 --hp -2147483648 2147483647 one.dat; has "starting hit points Red -2147483648, Blue 2147483647$"
run 2 --hp -2147483649 0 one.dat;          has "two whole numbers"

# Refused files: messages on stderr alone, nothing on stdout.
split() {  # EXPECTED_STATUS ARGS...: stdout to out.txt, stderr to err.txt
  local want=$1; shift
  timeout -k 2 20 "$TOOL" "$@" >out.txt 2>err.txt
  local rc=$?
  [ "$rc" = "$want" ] || fail "kdz-replay $* exited $rc, not $want"
  [ ! -s out.txt ] || fail "kdz-replay $* wrote to stdout: $(head -n 2 out.txt)"
  grep -q -- "${2:-}" err.txt 2>/dev/null || true
}
errhas() { grep -q -- "$1" err.txt || { cat err.txt >&2; fail "no message matching '$1' on stderr"; }; }
split 1 --hp 1000 1000 toolong.dat; errhas "not a replay"
split 1 --hp 1000 1000 missing.dat; errhas "cannot open missing.dat"
split 1 --hp 1000 1000 .;           errhas "cannot open .: it is a folder"
split 2 --ini nowhere.ini one.dat;  errhas "cannot use the settings file nowhere.ini"
mkdir -p inifolder/option.ini
split 2 --ini inifolder one.dat;    errhas "settings file inifolder: it is a folder"
( cd inifolder && timeout -k 2 20 "$TOOL" ../one.dat >../out.txt 2>../err.txt; echo $? >../rc.txt )
[ "$(cat rc.txt)" = 2 ] || fail "option.ini as a folder: exit $(cat rc.txt), not 2"
errhas "settings file option.ini: it is a folder"

# A report that cannot be written is a failure.
if [ -w /dev/full ]; then
  timeout -k 2 20 "$TOOL" --hp 0 0 --trace one.dat >/dev/full 2>err.txt
  rc=$?
  [ "$rc" = 3 ] || fail "a full disk gave exit $rc, not 3"
  errhas "could not be written"
fi

# The record the game writes beside its replay gives the hit points when none are given, and a settings file that
# says otherwise is named.
mkdir -p game/replay
cp one.dat game/replay/replay_data.dat
printf '; the match recorded in replay_data.dat\n[Match]\nRULES=1\nPLAYER1_HP=0\nPLAYER2_HP=700\n' > game/replay/replay_data.txt
printf '[Gameplay]\nPLAYER1_HP=1000\nPLAYER2_HP=1000\n' > game/option.ini
( cd game && timeout -k 2 20 "$TOOL" --play-on replay/replay_data.dat >../out.txt 2>&1 )
has "^replay/replay_data.dat: 1 battle frames recorded; starting hit points Red 0, Blue 700$"
has "^note: option.ini gives Red 1000, Blue 1000, but the match was recorded with Red 0, Blue 700"
has "^note: starting hit points from the replay's record replay/replay_data.txt$"
has "^match: Blue wins the match"
( cd game && timeout -k 2 20 "$TOOL" --ini option.ini replay/replay_data.dat >../out.txt 2>&1 )
has "starting hit points Red 1000, Blue 1000$"
printf '[Match]\nRULES=7\nPLAYER1_HP=0\nPLAYER2_HP=700\n' > game/replay/replay_data.txt
( cd game && timeout -k 2 20 "$TOOL" --hp 5 5 replay/replay_data.dat >../out.txt 2>&1 )
has "^warning: replay/replay_data.txt says the match was recorded under rules version 7"

# A replay whose name starts with a dot has its record under the whole name and .txt.
cp one.dat game/.x
printf '[Match]\nRULES=1\nPLAYER1_HP=3\nPLAYER2_HP=4\n' > game/.x.txt
( cd game && timeout -k 2 20 "$TOOL" .x >../out.txt 2>&1 )
has "^note: starting hit points from the replay's record .x.txt$"

run 2 --hp 10 one.dat
run 2 --hp ten 10 one.dat;        has "two whole numbers"

# The tools' argument convention: --help and --version on stdout with 0, a wrong argument named on stderr with 2.
split_ok() { timeout -k 2 20 "$TOOL" "$@" >out.txt 2>err.txt || fail "kdz-replay $* exited $?"; [ ! -s err.txt ] || fail "kdz-replay $*: $(cat err.txt)"; }
split_ok --help;            has "^usage: kdz-replay"
split_ok one.dat --version; has "^kdz-replay (KavroDumbraxZELVANO) rules version [0-9]"
split 2 --bogus one.dat;    errhas "unknown or incomplete option '--bogus'"
split 2;                    errhas "a replay file is needed"
split 2 one.dat two.dat;    errhas "not also 'two.dat'"
echo "PASS e2e_rules_replay_tool" >&2
