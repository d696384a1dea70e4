# Without option.ini the game still starts in an 800 by 600 window, with no frame-rate overlay (every setting is 0).
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_xvfb
rm -f "$WORK/option.ini"
e2e_start_game 60
e2e_wait_window
[ "$(e2e_window_geometry)" = "800 600" ] || e2e_fail "window size is $(e2e_window_geometry), not 800 600"
sleep 2
read -r wx wy < <(e2e_window_origin)
e2e_screenshot "$WORK/noini.png"
ink=$(e2e_count_colour "$WORK/noini.png" "$wx" "$wy" 120 20 000000)
[ "${ink:-0}" -eq 0 ] || e2e_fail "something is drawn at the top-left without SHOW_FPS ($ink dark pixels)"
e2e_key Escape
e2e_wait_exit 10
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC after Esc"
e2e_pass
