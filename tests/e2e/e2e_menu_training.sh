# Training in the real game: reached from the title menu with the keyboard, its frame-data panels drawn beside the
# boxers (a guarded jab shows the player +1 in green and the dummy -1 in red), Backspace rewinding to before the jab
# (the advantage line empty again) with the rules' hash after the rewind drawn the same as when that frame was first
# stepped, R back to the title, and no replay written.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_xvfb
e2e_start_game 120
e2e_wait_window
sleep 0.5
read -r X Y < <(e2e_window_origin)
printf 'LAST' >"$WORK/replay/replay_data.dat"

# count_yellow FILE ENTRY: pixels of the highlight's yellow on the title list's line ENTRY (0 is VERSUS).
count_yellow() { e2e_count_colour "$1" $((X + 510)) $((Y + 96 + 28 * $2)) 280 24 FFD040; }
wait_cursor() {
  local try
  for try in $(seq 1 30); do
    e2e_screenshot "$WORK/moved.png"
    [ "$(count_yellow "$WORK/moved.png" "$1")" -gt 40 ] && return 0
    sleep 0.1
  done
  return 1
}
wait_cursor 0 || e2e_fail "VERSUS is not highlighted on the title"
for k in $(seq 1 7); do
  e2e_key Down
  wait_cursor "$k" || e2e_fail "the cursor is not on entry $k after $k downs"
done
# Into training and at once a jab; two rewinds (four seconds back, or to the oldest frame kept) well within the five
# seconds training keeps must land before it. Screenshots first, looked at after, since looking takes its time.
e2e_key Return
sleep 0.4
e2e_key d
sleep 1.2
e2e_screenshot "$WORK/jab.png"
e2e_key BackSpace
sleep 0.3
e2e_key BackSpace
sleep 0.3
e2e_screenshot "$WORK/rewound.png"
[ "$(e2e_pixel "$WORK/jab.png" $((X + 49)) $((Y + 24)))" = 000000 ] || e2e_fail "TRAINING did not start a battle"

# The panels: Red's frame data at the left (x 8..228, y 232..400), Blue's at the right (x 572..792), the settings row
# along the bottom; the advantage is the fifth line of each side's panel.
panel() { e2e_count_colour "$1" $((X + $2)) $((Y + 232)) 220 168 202030; }
advantage() { e2e_count_colour "$1" $((X + $2 + 8)) $((Y + 232 + 84)) 200 20 "$3"; }
[ "$(panel "$WORK/jab.png" 8)" -gt 20000 ] || e2e_fail "no frame-data panel for Red"
[ "$(panel "$WORK/jab.png" 572)" -gt 20000 ] || e2e_fail "no frame-data panel for Blue"
[ "$(e2e_count_colour "$WORK/jab.png" "$X" $((Y + 548)) 800 52 202030)" -gt 20000 ] || e2e_fail "no settings row"
red_plus=$(advantage "$WORK/jab.png" 8 40FF40)
blue_minus=$(advantage "$WORK/jab.png" 572 FF4040)
e2e_log "after the guarded jab: $red_plus green pixels on Red's advantage line, $blue_minus red on Blue's"
[ "$red_plus" -gt 20 ] || e2e_fail "Red's advantage after a guarded jab is not shown as a gain"
[ "$blue_minus" -gt 20 ] || e2e_fail "Blue's advantage after a guarded jab is not shown as a loss"
[ "$(advantage "$WORK/rewound.png" 8 40FF40)" -eq 0 ] || e2e_fail "the rewind did not take the frame data back"
# The rules' hash now and when first stepped, one above the other at x 386: the same digits draw the same pixels.
hash_line() { convert "$1" -crop 140x16+$((X + 386))+$((Y + 98 + 20 * $2)) +repage rgb:- | md5sum; }
ink=$(e2e_count_colour "$WORK/rewound.png" $((X + 386)) $((Y + 118)) 140 16 E0E0F0)
[ "$ink" -gt 100 ] || e2e_fail "no rules hash after the rewind ($ink pixels)"
[ "$(hash_line "$WORK/rewound.png" 1)" = "$(hash_line "$WORK/rewound.png" 2)" ] ||
  e2e_fail "the rules' hash after the rewind differs from the one first stepped"

e2e_key r
sleep 0.4
[ "$(e2e_battle_shown)" = 0 ] || e2e_fail "R did not return to the title"
[ "$(cat "$WORK/replay/replay_data.dat")" = LAST ] || e2e_fail "training wrote into the last match's replay"
e2e_key Escape
e2e_wait_exit 10
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC"
e2e_pass
