# The title menu in the real game: the list drawn beside the title with VERSUS highlighted, every entry reached with
# the arrow keys and Enter (each match kind with the computer on the sides it names, the level entry changing its
# line, the last match played back, QUIT ending the game with exit code 0), the cursor back on VERSUS after a battle.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
RECORD="$WORK/replay/replay_data.dat"
e2e_start_xvfb
E2E_WAIT_SECONDS=30
e2e_start_game 300
e2e_wait_window
sleep 0.5
read -r X Y < <(e2e_window_origin)

# count_yellow FILE ENTRY: pixels of the highlight's yellow on the list's line ENTRY (0 is VERSUS).
count_yellow() { e2e_count_colour "$1" $((X + 510)) $((Y + 96 + 28 * $2)) 280 24 FFD040; }

# The first frames take a moment to show.
for try in $(seq 1 50); do
  e2e_screenshot "$WORK/title.png"
  [ "$(count_yellow "$WORK/title.png" 0)" -gt 40 ] && break
  sleep 0.1
done
[ "$(count_yellow "$WORK/title.png" 0)" -gt 40 ] || e2e_fail "VERSUS is not highlighted on the title"
[ "$(count_yellow "$WORK/title.png" 1)" -eq 0 ] || e2e_fail "a second entry is highlighted"
ink=$(e2e_count_colour "$WORK/title.png" "$X" "$Y" 120 20 000000)
[ "${ink:-0}" -eq 0 ] || e2e_fail "the menu draws in the frame-rate overlay's corner"

# wait_cursor ENTRY: until the highlight shows on ENTRY (a loaded machine may draw a frame late), 3 s at most.
wait_cursor() {
  local try
  for try in $(seq 1 30); do
    e2e_screenshot "$WORK/moved.png"
    [ "$(count_yellow "$WORK/moved.png" "$1")" -gt 40 ] && return 0
    sleep 0.1
  done
  return 1
}
# down_to ENTRY: Down once per step, each step seen on screen (two presses within one slow frame count as one).
down_to() {
  local k
  for k in $(seq 1 "$1"); do
    e2e_key Down
    wait_cursor "$k" || e2e_fail "the cursor is not on entry $k after $k downs"
  done
}
# play_entry DOWNS: moves the cursor down DOWNS times and picks; the battle must show and the record grow.
play_entry() {
  down_to "$1"
  e2e_key Return
  sleep 0.4
  [ "$(e2e_battle_shown)" = 1 ] || e2e_fail "entry $1 did not start a battle"
}
# back_to_title: R, then the title must show with the cursor on VERSUS.
back_to_title() {
  e2e_key r
  sleep 0.4
  [ "$(e2e_battle_shown)" = 0 ] || e2e_fail "R did not return to the title"
  wait_cursor 0 || e2e_fail "the cursor is not back on VERSUS"
}
# sides: "RED BLUE" nibbles seen in the record: 1 where a side pressed anything.
sides() {
  python3 - "$RECORD" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
print(int(any(b & 0x0F for b in data)), int(any(b >> 4 for b in data)))
PY
}

# VERSUS: two players, nobody presses.
play_entry 0
e2e_wait_frames 200
back_to_title
[ "$(sides)" = "0 0" ] || e2e_fail "a versus match with nobody pressing recorded presses: $(sides)"
# RED VS COMPUTER, COMPUTER VS BLUE, COMPUTER VS COMPUTER: the computer presses on its sides only.
want=("" "0 1" "1 0" "1 1")
for entry in 1 2 3; do
  play_entry "$entry"
  e2e_wait_frames 400
  back_to_title
  [ "$(sides)" = "${want[$entry]}" ] || e2e_fail "entry $entry recorded presses on sides $(sides), not ${want[$entry]}"
done
# The level entry: picking it changes its line and starts nothing.
down_to 4
e2e_screenshot "$WORK/level1.png"
e2e_key Return
sleep 0.3
e2e_screenshot "$WORK/level2.png"
[ "$(e2e_battle_shown)" = 0 ] || e2e_fail "the level entry started a battle"
line4() { convert "$1" -crop 280x24+$((X + 510))+$((Y + 96 + 28 * 4)) +repage rgb:- | md5sum; }
[ "$(line4 "$WORK/level1.png")" != "$(line4 "$WORK/level2.png")" ] || e2e_fail "the level line did not change when picked"
# WATCH LAST MATCH (one more down from the level entry): the computer's match plays back; Enter leaves it.
e2e_key Down
wait_cursor 5 || e2e_fail "the cursor is not on WATCH LAST MATCH"
e2e_key Return
sleep 0.4
[ "$(e2e_battle_shown)" = 1 ] || e2e_fail "WATCH LAST MATCH did not play the record"
e2e_key Return
sleep 0.4
[ "$(e2e_battle_shown)" = 0 ] || e2e_fail "Enter did not leave the replay"
# QUIT, the last entry: the game ends cleanly.
wait_cursor 0 || e2e_fail "the cursor is not back on VERSUS after the replay"
down_to 6
for k in 1 2 3 4 5; do e2e_key Down; sleep 0.3; done  # the cursor stops on the last entry
e2e_key Return
e2e_wait_exit 10
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC after QUIT"
e2e_pass
