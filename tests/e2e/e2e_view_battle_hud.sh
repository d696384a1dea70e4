# The battle picture in the real game: at full hit points both gauges are their full 290 pixels in their colours
# inside black frames, the timer shows 30, ten grey stars, grey floor lines; the Intro's announcements come and go
# at their frames (ROUND 1, nothing, READY, nothing, a yellow FIGHT!).
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
RECORD="$WORK/replay/replay_data.dat"
e2e_start_xvfb
e2e_write_ini PLAYER1_HP=1000 PLAYER2_HP=1000
e2e_start_game 120
e2e_wait_window
read -r OX OY < <(e2e_window_origin)

# count X Y W H RRGGBB in the last shot, in window coordinates.
count() { e2e_count_colour "$SHOT" $((OX + $1)) $((OY + $2)) "$3" "$4" "$5"; }
expect_count() {  # what, got, min, max
  [ "$2" -ge "$3" ] && [ "$2" -le "$4" ] || e2e_fail "$1: $2 pixels (wanted $3 to $4)"
}

sleep 0.5
e2e_key Return
for i in $(seq 1 200); do [ "$(e2e_frames)" -ge 1 ] && break; sleep 0.05; done
[ "$(e2e_frames)" -ge 1 ] || e2e_fail "Enter did not start a battle"

# Screenshots through the Intro, each tagged with the battle frames it may show; looked at afterwards.
n=0
while :; do
  before=$(e2e_frames)
  [ "$before" -ge 185 ] && break
  kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the game ended during the Intro"
  n=$((n + 1))
  e2e_screenshot "$WORK/shot$n.png"
  echo "$n $((before - 1)) $(($(e2e_frames) - 1))" >> "$WORK/shots.txt"  # the Intro's phase frame is the length less one
done

seen_round=0 seen_gap=0 seen_ready=0 seen_fight=0
while read -r i f0 f1; do
  SHOT="$WORK/shot$i.png"
  e2e_log "shot $i: frames $f0..$f1"
  black=$(count 95 250 610 90 000000)
  yellow=$(count 95 250 610 90 FFFF00)
  if [ "$f1" -le 59 ]; then
    expect_count "ROUND 1 outline (frames $f0..$f1)" "$black" 400 40000; seen_round=1
  elif { [ "$f0" -ge 60 ] && [ "$f1" -le 89 ]; } || { [ "$f0" -ge 130 ] && [ "$f1" -le 139 ]; }; then
    expect_count "no announcement (frames $f0..$f1)" "$black" 0 0; seen_gap=1
  elif [ "$f0" -ge 90 ] && [ "$f1" -le 129 ]; then
    expect_count "READY outline (frames $f0..$f1)" "$black" 400 40000; expect_count "READY is white" "$yellow" 0 0
    seen_ready=1
  elif [ "$f0" -ge 140 ] && [ "$f1" -le 179 ]; then
    expect_count "FIGHT! in yellow (frames $f0..$f1)" "$yellow" 1000 40000; seen_fight=1
  fi
  if [ "$i" = 1 ]; then
    # Gauges at full hit points: light bars 290 x 35, black frames around them.
    expect_count "Red's bar" "$(count 40 20 310 45 FF8080)" 10150 10150
    expect_count "Blue's bar" "$(count 450 20 310 45 8080FF)" 10150 10150
    expect_count "Red's bar from x 50 to 339" "$(count 50 25 290 35 FF8080)" 10150 10150
    expect_count "Blue's bar from x 460 to 749" "$(count 460 25 290 35 8080FF)" 10150 10150
    expect_count "Red's frame" "$(count 48 23 294 39 000000)" $((294 * 39 - 10150)) $((294 * 39 - 10150))
    expect_count "Blue's frame" "$(count 458 23 294 39 000000)" $((294 * 39 - 10150)) $((294 * 39 - 10150))
    expect_count "no dark lag bars" "$(count 40 20 720 45 804040)" 0 0
    # The timer: "30" in white with a black outline, between the gauges.
    expect_count "timer outline" "$(count 355 13 90 45 000000)" 60 3000
    expect_count "timer clear of the Blue gauge" "$(count 343 13 114 10 8080FF)" 0 0
    # Five grey stars a side, none yellow.
    for x in 224 248 272 296 320 456 480 504 528 552; do
      expect_count "grey star at x $x" "$(count $x 65 20 20 808080)" 15 400
    done
    expect_count "no yellow stars" "$(count 220 62 360 26 FFFF00)" 0 0
    # The floor: grey lines below the horizon.
    expect_count "floor lines" "$(count 0 420 800 180 808080)" 500 100000
  fi
done < "$WORK/shots.txt"
[ $((seen_round + seen_ready + seen_fight)) -ge 1 ] || e2e_fail "no screenshot fell within an announcement's frames"
e2e_log "shots: $n; round $seen_round, gaps $seen_gap, ready $seen_ready, fight $seen_fight"
e2e_key Escape
e2e_wait_exit 20
e2e_pass
