# A match against the computer in the real game: C on the title starts it with Blue played by the computer, the
# computer's punches knock out a Red who never presses, the stars on screen agree with the recorded file played
# through kdz-replay, and P plays the record back.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
REPLAY_TOOL="$BUILD/tools/replay/kdz-replay"
[ -x "$REPLAY_TOOL" ] || e2e_fail "no kdz-replay at $REPLAY_TOOL"
RECORD="$WORK/replay/replay_data.dat"

e2e_start_xvfb
E2E_WAIT_SECONDS=30
# Red falls to one hook or seven guarded punches; the strongest computer plays Blue.
e2e_write_ini PLAYER1_HP=100 PLAYER2_HP=1000
echo "CPU_LEVEL=5" >> "$WORK/option.ini"
e2e_start_game 110
e2e_wait_window

# stars FILE SIDE: how many of the side's five win stars show yellow ink (Red's run leftwards from x 320, Blue's
# rightwards from x 456, at y 65).
stars() {
  local x y k n=0 left ink
  read -r x y < <(e2e_window_origin)
  for k in 0 1 2 3 4; do
    if [ "$2" = red ]; then left=$((320 - 24 * k)); else left=$((456 + 24 * k)); fi
    ink=$(e2e_count_colour "$1" $((x + left)) $((y + 65)) 20 22 FFFF00)
    [ "${ink:-0}" -gt 10 ] && n=$((n + 1))
  done
  echo "$n"
}

sleep 0.5
e2e_key c
e2e_wait_frames 1
[ "$(e2e_battle_shown)" = 1 ] || e2e_fail "C on the title did not start a battle"

# Let the computer fight for a while, then look at the stars while the match runs.
e2e_wait_frames 1100
n1=$(e2e_frames)
e2e_screenshot "$WORK/stars.png"
n2=$(e2e_frames)
e2e_key r
sleep 0.4
n3=$(e2e_frames)
sleep 0.5
[ "$(e2e_frames)" = "$n3" ] || e2e_fail "the record still grows after R"
[ "$(e2e_battle_shown)" = 0 ] || e2e_fail "R did not return to the title"
red_stars=$(stars "$WORK/stars.png" red)
blue_stars=$(stars "$WORK/stars.png" blue)
e2e_log "on screen near battle frame $n1..$n2: Red $red_stars stars, Blue $blue_stars"
[ "$red_stars" = 0 ] || e2e_fail "Red, who never pressed, shows $red_stars wins"
[ "$blue_stars" -ge 1 ] || e2e_fail "the computer won no round in $n1 frames"

# Red's half of every recorded byte is empty (the player pressed nothing); Blue's is not.
python3 - "$RECORD" <<'PY' || e2e_fail "the record's sides are not as played"
import sys
data = open(sys.argv[1], "rb").read()
assert all(b & 0x0F == 0 for b in data), "Red's requests in the record"
assert any(b >> 4 for b in data), "no request of the computer's in the record"
PY

# The record through the rules alone: every finished round a knock-out of Red by the computer, and Blue's wins at
# the screenshot's frames as many as the stars on screen.
report=$("$REPLAY_TOOL" --ini "$WORK/option.ini" "$RECORD") || e2e_fail "kdz-replay failed: $report"
echo "$report" >&2
# (kdz-replay plays on past the file's end with its last byte standing; only the rounds within the file count.)
played=$(echo "$report" | awk -v n="$n3" '/^round / { for (i = 1; i < NF; i++) if ($i == "frame") f = $(i + 1); if (f + 0 <= n) print }')
rounds=$(echo "$played" | grep -c '^round ')
[ "$rounds" -ge 1 ] || e2e_fail "no round finished in the record"
[ "$(echo "$played" | grep -c '^round [0-9]*: knock-out, Blue wins, on battle frame [0-9]* (Red 0 hp, Blue 1000 hp)$')" = "$rounds" ] ||
  e2e_fail "a round that was not the computer knocking Red out untouched"
trace=$("$REPLAY_TOOL" --ini "$WORK/option.ini" --trace "$RECORD")
seen=""
for f in $(seq "$((n1 - 3))" "$((n2 + 3))"); do
  w=$(echo "$trace" | sed -n "s/^frame $f .* wins \([0-9]*\)-\([0-9]*\) .*/\1 \2/p")
  [ "$w" = "0 $blue_stars" ] && seen=1
done
[ -n "$seen" ] || e2e_fail "the record does not give Blue $blue_stars wins around frames $n1..$n2"

# P plays the record back.
e2e_key p
sleep 0.5
[ "$(e2e_battle_shown)" = 1 ] || e2e_fail "P did not play the record back"
e2e_key Escape
e2e_wait_exit 10
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC"
e2e_pass
