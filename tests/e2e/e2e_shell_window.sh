# The game's window: its title and size, the frame-rate overlay at the top-left with SHOW_FPS=1, and Esc ends the
# game with exit code 0.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_xvfb
e2e_write_ini SHOW_FPS=1
e2e_start_game 60
e2e_wait_window
[ "$(xdotool getwindowname "$WINDOW")" = "KavroDumbraxZELVANO" ] || e2e_fail "window title is $(xdotool getwindowname "$WINDOW")"
[ "$(e2e_window_geometry)" = "800 600" ] || e2e_fail "window size is $(e2e_window_geometry), not 800 600"
sleep 2  # past the first measurement of the frame rate
read -r wx wy < <(e2e_window_origin)
e2e_screenshot "$WORK/fps.png"
# The overlay: dark text in the window's top-left corner, on the white screen.
ink=$(e2e_count_colour "$WORK/fps.png" "$wx" "$wy" 120 20 000000)
[ "${ink:-0}" -gt 30 ] || e2e_fail "no overlay text at the top-left ($ink dark pixels)"
[ "$(e2e_pixel "$WORK/fps.png" $((wx + 400)) $((wy + 120)))" = "FFFFFF" ] || e2e_fail "the screen is not white"
e2e_key Escape
e2e_wait_exit 10
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC after Esc"
e2e_pass
