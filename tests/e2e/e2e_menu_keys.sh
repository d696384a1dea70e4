# Key bindings in the real game: Red's jab rebound to J on the keys screen under OPTIONS, a match played with it (the
# replay file's bytes hold J's jabs and nothing for D, the old key), and after a restart the binding still holds (D
# starts nothing on the title, J starts a versus match) while option.ini stays byte for byte as it was.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_xvfb
RECORD="$WORK/replay/replay_data.dat"
ini_sum=$(md5sum <"$WORK/option.ini")
e2e_start_game 120
e2e_wait_window
sleep 0.5
read -r X Y < <(e2e_window_origin)

# wait_yellow X0 Y0 STEP ENTRY: until the highlight's yellow shows on line ENTRY of a list (first line at Y0, lines
# STEP apart), 3 s at most.
wait_yellow() {
  local try
  for try in $(seq 1 30); do
    e2e_screenshot "$WORK/moved.png"
    [ "$(e2e_count_colour "$WORK/moved.png" $((X + $1 - 30)) $((Y + $2 + $3 * $4)) 320 $(($3 - 2)) FFD040)" -gt 40 ] &&
      return 0
    sleep 0.1
  done
  return 1
}
# jab_bytes: frames of the record in which Red asked for a jab (its nibble's jab bit), and frames with any request.
jab_bytes() { od -An -v -tu1 -w1 "$RECORD" | awk '{ if (int($1 / 2) % 2 == 1) n++ } END { print n + 0 }'; }
any_bytes() { od -An -v -tu1 -w1 "$RECORD" | awk '$1 != 0 { n++ } END { print n + 0 }'; }

wait_yellow 540 96 28 0 || e2e_fail "VERSUS is not highlighted on the title"
for k in $(seq 1 8); do
  e2e_key Down
  wait_yellow 540 96 28 "$k" || e2e_fail "the title's cursor is not on entry $k"
done
e2e_key Return
wait_yellow 70 84 28 0 || e2e_fail "OPTIONS did not open the options screen"
for k in $(seq 1 14); do
  e2e_key Down
  wait_yellow 70 84 28 "$k" || e2e_fail "the options' cursor is not on row $k"
done
e2e_key Return
wait_yellow 70 84 26 0 || e2e_fail "KEYS did not open the keys screen"
for k in 1 2 3; do
  e2e_key Down
  wait_yellow 70 84 26 "$k" || e2e_fail "the keys' cursor is not on row $k"
done
e2e_key Return
sleep 0.3
e2e_key j
for try in $(seq 1 30); do
  grep -q '^RED_JAB=36 ' "$WORK/player.ini" 2>/dev/null && break
  sleep 0.1
done
grep -q '^RED_JAB=36 ' "$WORK/player.ini" || e2e_fail "player.ini does not hold Red's jab on J: $(cat "$WORK/player.ini" 2>&1)"
e2e_screenshot "$WORK/keys.png"
e2e_key BackSpace
wait_yellow 70 84 28 14 || e2e_fail "Backspace did not go back to the options (on KEYS)"
e2e_key BackSpace
wait_yellow 540 96 28 8 || e2e_fail "Backspace did not go back to the title (on OPTIONS)"
e2e_screenshot "$WORK/title_bound.png"

# J, Red's jab now, starts a versus match from the title; past the Intro, D (the old jab) asks for nothing and J jabs.
rm -f "$RECORD"
e2e_key j
e2e_wait_frames 200
e2e_key d d d
sleep 0.3
[ "$(any_bytes)" = 0 ] || e2e_fail "D, no punch key now, asked for something ($(any_bytes) frames)"
e2e_key j j j
sleep 0.3
jabs=$(jab_bytes)
[ "$jabs" -ge 3 ] || e2e_fail "J's jabs are not in the record ($jabs frames with Red's jab)"
[ "$(any_bytes)" = "$jabs" ] || e2e_fail "the record holds requests other than J's jabs"
e2e_key r
sleep 0.5
e2e_key Escape
e2e_wait_exit 10
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC"
[ "$(md5sum <"$WORK/option.ini")" = "$ini_sum" ] || e2e_fail "option.ini was written"

# The next start: the binding read from player.ini after option.ini.
rm -f "$RECORD"
e2e_start_game 60
e2e_wait_window
sleep 0.5
read -r X Y < <(e2e_window_origin)
wait_yellow 540 96 28 0 || e2e_fail "the title did not show after the restart"
e2e_key d
sleep 0.5
[ "$(e2e_battle_shown)" = 0 ] || e2e_fail "D started a match after the restart: the binding is gone"
e2e_key j
for try in $(seq 1 30); do
  [ "$(e2e_battle_shown)" = 1 ] && break
  sleep 0.1
done
[ "$(e2e_battle_shown)" = 1 ] || e2e_fail "J, Red's jab, did not start a versus match after the restart"
e2e_key Escape
e2e_wait_exit 10
[ "$(md5sum <"$WORK/option.ini")" = "$ini_sum" ] || e2e_fail "option.ini was written"
e2e_pass
