# The replay library in the real game: three versus matches played in a row are kept under replay/ (the last one
# still in replay_data.dat), REPLAYS on the title lists all three newest first, the first one's kept file is the very
# record that match left (kdz-replay reports the same match from it), and picking it plays it back.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
REPLAY_TOOL="$BUILD/tools/replay/kdz-replay"
[ -x "$REPLAY_TOOL" ] || e2e_fail "no kdz-replay at $REPLAY_TOOL"
RECORD="$WORK/replay/replay_data.dat"
e2e_start_xvfb
printf '[General]\nREPLAY_KEEP=5\n' >> "$WORK/option.ini"
e2e_start_game 300
e2e_wait_window
sleep 0.5
read -r X Y < <(e2e_window_origin)

# Three matches: Enter, some punches (a different number each time), R.
for m in 1 2 3; do
  e2e_key Return
  e2e_wait_frames 200
  for k in $(seq 1 "$m"); do e2e_key d; sleep 0.7; done
  e2e_wait_frames $((300 + 60 * m))
  e2e_key r
  sleep 0.5
  [ "$(e2e_battle_shown)" = 0 ] || e2e_fail "R did not end match $m"
  [ "$m" = 1 ] && cp "$RECORD" "$WORK/first.dat" && cp "$WORK/replay/replay_data.txt" "$WORK/first.txt"
done
for n in 1 2 3; do
  [ -f "$WORK/replay/library_00000$n.dat" ] && [ -f "$WORK/replay/library_00000$n.txt" ] || e2e_fail "match $n not kept"
done
[ ! -e "$WORK/replay/library_000004.dat" ] || e2e_fail "a fourth match was kept"
cmp -s "$WORK/first.dat" "$WORK/replay/library_000001.dat" || e2e_fail "the first kept match is not the first record"
cmp -s "$RECORD" "$WORK/replay/library_000003.dat" || e2e_fail "the last kept match is not replay_data.dat"
first=$("$REPLAY_TOOL" "$WORK/first.dat" | grep -E '^(round|match)') || e2e_fail "kdz-replay failed on the first record"
kept=$("$REPLAY_TOOL" "$WORK/replay/library_000001.dat" | grep -E '^(round|match)') || e2e_fail "kdz-replay failed on the kept match"
[ "$first" = "$kept" ] || e2e_fail "kdz-replay reports the kept match differently"
echo "$kept" | grep -q '^match' || e2e_fail "kdz-replay gave no match line: $kept"

# REPLAYS (the seventh entry): BACK and three rows, the fourth row empty.
for k in 1 2 3 4 5 6; do e2e_key Down; sleep 0.3; done  # one press a frame, on a slow machine too
e2e_key Return
sleep 0.4
e2e_screenshot "$WORK/list.png"
row_ink() { e2e_count_colour "$WORK/list.png" $((X + 70)) $((Y + 90 + 28 * $1)) 600 24 8080A0; }
for row in 1 2 3; do
  [ "$(row_ink $row)" -gt 100 ] || e2e_fail "row $row of the list is empty"
done
[ "$(row_ink 4)" -eq 0 ] || e2e_fail "a fourth row is listed"
# The first match is the oldest, the last row.
for k in 1 2 3; do e2e_key Down; sleep 0.3; done
e2e_key Return
sleep 0.5
[ "$(e2e_battle_shown)" = 1 ] || e2e_fail "the kept match did not play"
e2e_key r
sleep 0.4
[ "$(e2e_battle_shown)" = 0 ] || e2e_fail "R did not leave the kept match"
cmp -s "$RECORD" "$WORK/replay/library_000003.dat" || e2e_fail "watching a kept match changed replay_data.dat"
[ ! -e "$WORK/replay/library_000004.dat" ] || e2e_fail "watching a match kept it again"
e2e_key Escape
e2e_wait_exit 10
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC"
e2e_pass
