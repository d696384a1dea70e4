# Full screen switched in place from the options screen: the window fills the X screen at once (the same game goes
# on, no restart), the 800x600 picture keeps its proportions with black bars above and below, and switching it off
# gives back an 800x600 window; the choice is kept in player.ini.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_xvfb 1280x720x24  # wider than 4:3: the picture gets bars at its sides
e2e_start_game 90
e2e_wait_window
sleep 0.5
read -r X Y < <(e2e_window_origin)
read -r SW SH < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')

# wait_yellow X0 Y0 ENTRY: until the highlight's yellow shows on line ENTRY of a list (first line at Y0, 28 apart).
wait_yellow() {
  local try
  for try in $(seq 1 30); do
    e2e_screenshot "$WORK/moved.png"
    [ "$(e2e_count_colour "$WORK/moved.png" $((X + $1 - 30)) $((Y + $2 + 28 * $3)) 320 24 FFD040)" -gt 40 ] && return 0
    sleep 0.1
  done
  return 1
}
# wait_size W H: until the window is W by H, 5 s at most.
wait_size() {
  local try
  for try in $(seq 1 50); do
    [ "$(e2e_window_geometry)" = "$1 $2" ] && return 0
    sleep 0.1
  done
  return 1
}

[ "$(e2e_window_geometry)" = "800 600" ] || e2e_fail "the window starts at $(e2e_window_geometry), not 800 600"
wait_yellow 540 96 0 || e2e_fail "VERSUS is not highlighted on the title"
for k in $(seq 1 8); do
  e2e_key Down
  wait_yellow 540 96 "$k" || e2e_fail "the title's cursor is not on entry $k"
done
e2e_key Return
wait_yellow 70 84 0 || e2e_fail "OPTIONS did not open the options screen"
for k in $(seq 1 11); do
  e2e_key Down
  wait_yellow 70 84 "$k" || e2e_fail "the options' cursor is not on row $k"
done
e2e_key Right
wait_size "$SW" "$SH" || e2e_fail "full screen on: the window is $(e2e_window_geometry), not the screen's $SW $SH"
sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the game ended when full screen was switched on"
# The picture scaled to the screen's height or width, whichever is narrower, centred: 4:3 inside the screen.
PW=$SW PH=$((SW * 600 / 800))
if [ "$PH" -gt "$SH" ]; then PH=$SH PW=$((SH * 800 / 600)); fi
OX=$(((SW - PW) / 2)) OY=$(((SH - PH) / 2))
X=0 Y=0
e2e_screenshot "$WORK/full.png"
[ "$(e2e_pixel "$WORK/full.png" $((OX + PW / 2)) $((OY + PH * 20 / 600)))" = "FFFFFF" ] ||
  e2e_fail "the picture's white is not where a centred 4:3 picture has it"
if [ "$OY" -gt 2 ]; then
  [ "$(e2e_pixel "$WORK/full.png" $((SW / 2)) $((OY / 2)))" = "000000" ] || e2e_fail "no black bar above the picture"
  [ "$(e2e_pixel "$WORK/full.png" $((SW / 2)) $((SH - OY / 2)))" = "000000" ] || e2e_fail "no black bar below it"
fi
if [ "$OX" -gt 2 ]; then
  [ "$(e2e_pixel "$WORK/full.png" $((OX / 2)) $((SH / 2)))" = "000000" ] || e2e_fail "no black bar left of the picture"
  [ "$(e2e_pixel "$WORK/full.png" $((SW - OX / 2)) $((SH / 2)))" = "000000" ] || e2e_fail "no black bar right of it"
fi
[ $((OX + OY)) -gt 2 ] || e2e_fail "the screen is 4:3: nothing shows the picture's proportions kept"
grep -qx 'FULL_SCREEN=1' "$WORK/player.ini" || e2e_fail "player.ini does not hold full screen: $(cat "$WORK/player.ini")"
# The highlight, on FULL SCREEN still, is drawn scaled in the picture: the game went on in place.
hl=$(e2e_count_colour "$WORK/full.png" $((OX + 40 * PW / 800)) $((OY + (84 + 28 * 11) * PH / 600)) $((PW / 2)) \
  $((24 * PH / 600)) FFD040)
[ "$hl" -gt 40 ] || e2e_fail "the options screen with FULL SCREEN highlighted is not in the scaled picture ($hl)"
e2e_key Left
wait_size 800 600 || e2e_fail "full screen off: the window is $(e2e_window_geometry), not 800 600"
grep -qx 'FULL_SCREEN=0' "$WORK/player.ini" || e2e_fail "player.ini does not hold full screen off"
e2e_key Escape
e2e_wait_exit 10
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC"
e2e_pass
