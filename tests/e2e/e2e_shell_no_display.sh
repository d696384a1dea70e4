# With no display to reach the game cannot start: exit code -1 (255), at once, with no window and no message box.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
( cd "$WORK" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout -k 5 30 "$GAME" ) >"$WORK/game.log" 2>&1
rc=$?
[ "$rc" = 255 ] || e2e_fail "exit code $rc without a display, expected 255"
e2e_pass
