# Pause in a versus match in the real game: P stops the match (the record stops growing, the pause panel shows over
# the battle), P resumes it, and the pause's BACK TO TITLE leaves it with the record kept.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
RECORD="$WORK/replay/replay_data.dat"
e2e_start_xvfb
e2e_start_game 90
e2e_wait_window
sleep 0.5
read -r X Y < <(e2e_window_origin)
panel() { e2e_count_colour "$1" $((X + 190)) $((Y + 160)) 420 280 303048; }

e2e_key Return
e2e_wait_frames 120
e2e_key p
sleep 0.3
n1=$(e2e_frames)
sleep 1
n2=$(e2e_frames)
[ "$n1" = "$n2" ] || e2e_fail "the match ran on while paused ($n1 then $n2 frames)"
e2e_screenshot "$WORK/paused.png"
[ "$(panel "$WORK/paused.png")" -gt 50000 ] || e2e_fail "no pause panel on screen"
[ "$(e2e_battle_shown)" = 1 ] || e2e_fail "the battle is not drawn behind the pause"
e2e_key p
e2e_wait_frames $((n2 + 60))
e2e_screenshot "$WORK/resumed.png"
[ "$(panel "$WORK/resumed.png")" -lt 1000 ] || e2e_fail "the pause panel stayed after resuming"
# BACK TO TITLE from the pause.
for k in p Down Return; do e2e_key "$k"; sleep 0.3; done  # one press a frame, on a slow machine too
sleep 0.4
[ "$(e2e_battle_shown)" = 0 ] || e2e_fail "BACK TO TITLE did not return to the title"
n3=$(e2e_frames)
sleep 0.5
[ "$(e2e_frames)" = "$n3" ] || e2e_fail "the record still grows on the title"
[ "$n3" -gt $((n2 + 60)) ] || e2e_fail "the record lost the frames played ($n3)"
e2e_key Escape
e2e_wait_exit 10
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC"
e2e_pass
