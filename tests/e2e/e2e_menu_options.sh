# The options screen in the real game: reached from the title menu with the keyboard, the frame rate switched on there
# shows at once (the overlay's ink in the top-left corner), the choice is kept in player.ini while option.ini stays
# byte for byte as it was, and the next start of the game shows the frame rate from the first frames.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_xvfb
ini_sum=$(md5sum <"$WORK/option.ini")
e2e_start_game 90
e2e_wait_window
sleep 0.5
read -r X Y < <(e2e_window_origin)

# yellow FILE X0 Y0 ENTRY: pixels of the highlight's yellow on line ENTRY of a list whose first line is at Y0.
yellow() { e2e_count_colour "$1" $((X + $2 - 30)) $((Y + $3 + 28 * $4)) 320 24 FFD040; }
# wait_row X0 Y0 ENTRY: until the highlight shows on that line, 3 s at most.
wait_row() {
  local try
  for try in $(seq 1 30); do
    e2e_screenshot "$WORK/moved.png"
    [ "$(yellow "$WORK/moved.png" "$1" "$2" "$3")" -gt 40 ] && return 0
    sleep 0.1
  done
  return 1
}
# fps_ink FILE: black pixels where the frame-rate overlay is drawn (nothing else draws there).
fps_ink() { e2e_count_colour "$1" "$X" "$Y" 120 20 000000; }

wait_row 540 96 0 || e2e_fail "VERSUS is not highlighted on the title"
e2e_screenshot "$WORK/title.png"
[ "$(fps_ink "$WORK/title.png")" -eq 0 ] || e2e_fail "the frame rate shows before it was asked for"
for k in $(seq 1 8); do
  e2e_key Down
  wait_row 540 96 "$k" || e2e_fail "the title's cursor is not on entry $k"
done
e2e_key Return
wait_row 70 84 0 || e2e_fail "OPTIONS did not open the options screen"
for k in $(seq 1 12); do
  e2e_key Down
  wait_row 70 84 "$k" || e2e_fail "the options' cursor is not on row $k"
done
e2e_key Right
sleep 0.4
e2e_screenshot "$WORK/fps_on.png"
[ "$(fps_ink "$WORK/fps_on.png")" -gt 30 ] || e2e_fail "the frame rate switched on does not show at once"
e2e_key BackSpace
wait_row 540 96 8 || e2e_fail "Backspace did not go back to the title (its cursor on OPTIONS)"
e2e_key Escape
e2e_wait_exit 10
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC"
[ "$(md5sum <"$WORK/option.ini")" = "$ini_sum" ] || e2e_fail "option.ini was written"
grep -qx 'SHOW_FPS=1' "$WORK/player.ini" || e2e_fail "player.ini does not hold the choice: $(cat "$WORK/player.ini")"

# The next start: the player's file read after option.ini.
e2e_start_game 60
e2e_wait_window
read -r X Y < <(e2e_window_origin)
wait_row 540 96 0 || e2e_fail "the title did not show after the restart"
e2e_screenshot "$WORK/restart.png"
[ "$(fps_ink "$WORK/restart.png")" -gt 30 ] || e2e_fail "the frame rate chosen in the options is gone after a restart"
e2e_key Escape
e2e_wait_exit 10
[ "$(md5sum <"$WORK/option.ini")" = "$ini_sum" ] || e2e_fail "option.ini was written"
e2e_pass
