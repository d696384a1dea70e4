# A versus match in the real game, decided by a few punches at tiny starting hit points; then kdz-replay must tell
# the same story from the recorded file, R must have left the match and P must play it back.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
REPLAY_TOOL="$BUILD/tools/replay/kdz-replay"
[ -x "$REPLAY_TOOL" ] || e2e_fail "no kdz-replay at $REPLAY_TOOL"
RECORD="$WORK/replay/replay_data.dat"

e2e_start_xvfb
# Red falls to two guarded jabs (15 each), Blue to one.
e2e_write_ini PLAYER1_HP=20 PLAYER2_HP=10
e2e_start_game 110
e2e_wait_window


sleep 0.5
e2e_key Return
e2e_wait_frames 1
[ "$(e2e_battle_shown)" = 1 ] || e2e_fail "Enter on the title did not start a battle"

# Round 1: once the Fight is on (Intro frames 0 to 180), Red jabs; Blue's guard cannot save 10 hit points.
e2e_wait_frames 190
s1=$(e2e_frames)
e2e_key d
# Round 2 begins after the 120-frame knock-out pause and a new 181-frame Intro; then Blue jabs twice.
e2e_wait_frames $((s1 + 330))
s2=$(e2e_frames)
e2e_key Right
e2e_wait_frames $((s2 + 50))
s3=$(e2e_frames)
e2e_key Right
e2e_wait_frames $((s3 + 20))

# R leaves at once: the title is back and the record stops growing.
e2e_key r
sleep 0.4
n1=$(e2e_frames)
sleep 0.5
n2=$(e2e_frames)
[ "$n1" = "$n2" ] || e2e_fail "the record still grows after R ($n1, then $n2 bytes)"
[ "$(e2e_battle_shown)" = 0 ] || e2e_fail "R did not return to the title"
cp "$RECORD" "$WORK/recorded.dat"

# P plays the record back: a battle again, and the file is only read.
e2e_key p
sleep 0.5
[ "$(e2e_battle_shown)" = 1 ] || e2e_fail "P did not start the replay"
cmp -s "$RECORD" "$WORK/recorded.dat" || e2e_fail "playing the record back changed it"
e2e_key Return
sleep 0.4
[ "$(e2e_battle_shown)" = 0 ] || e2e_fail "Enter did not leave the replay"
e2e_key Escape
e2e_wait_exit 10
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC"
cmp -s "$RECORD" "$WORK/recorded.dat" || e2e_fail "the record changed after the replay"

# The recorded frames tell the same story through the rules alone.
report=$("$REPLAY_TOOL" --ini "$WORK/option.ini" "$RECORD") || e2e_fail "kdz-replay failed: $report"
echo "$report" >&2
echo "$report" | grep -q "^$RECORD: $n2 battle frames recorded; starting hit points Red 20, Blue 10$" ||
  e2e_fail "kdz-replay saw another file or other hit points"
echo "$report" | grep -q "^round 1: knock-out, Red wins, on battle frame [0-9]* (Red 20 hp, Blue 0 hp)$" ||
  e2e_fail "round 1 was not Red's jab knocking Blue out"
echo "$report" | grep -q "^round 2: knock-out, Blue wins, on battle frame [0-9]* (Red 0 hp, Blue 10 hp)$" ||
  e2e_fail "round 2 was not Blue's two jabs knocking Red out"
# Key presses reach the game a few frames after the count was read, so allow a second.
ko1=$(echo "$report" | sed -n 's/^round 1: .* on battle frame \([0-9]*\) .*/\1/p')
ko2=$(echo "$report" | sed -n 's/^round 2: .* on battle frame \([0-9]*\) .*/\1/p')
[ "$ko1" -gt "$s1" ] && [ "$ko1" -le $((s1 + 60)) ] || e2e_fail "round 1 ended on frame $ko1, not just after the jab at $s1"
[ "$ko2" -gt "$s3" ] && [ "$ko2" -le $((s3 + 60)) ] || e2e_fail "round 2 ended on frame $ko2, not just after the jab at $s3"
echo "$report" | grep -q "^match: left after battle frame $n2, where the file ends, in round " ||
  e2e_fail "kdz-replay did not report the match left where the file ends"
e2e_pass
