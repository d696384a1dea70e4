# Closing the window the way a window manager does ends the game with exit code 0; SHOW_FPS=0 draws no overlay.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_xvfb
e2e_write_ini SHOW_FPS=0
e2e_start_game 60
e2e_wait_window
sleep 1.5
read -r wx wy < <(e2e_window_origin)
e2e_screenshot "$WORK/nofps.png"
ink=$(e2e_count_colour "$WORK/nofps.png" "$wx" "$wy" 120 20 000000)
[ "${ink:-0}" -eq 0 ] || e2e_fail "overlay drawn with SHOW_FPS=0 ($ink dark pixels)"
e2e_close_window
e2e_wait_exit 10
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC after closing the window"
e2e_pass
