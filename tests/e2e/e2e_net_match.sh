# Two games on one machine play a network match over loopback: one hosts, one joins, keys go to each window in turn,
# the match plays to its end at tiny hit points, and both replay files (and the records beside them) come out the
# same, with the same kdz-replay report. The joiner's own hit points are large: the host's must govern. A third game
# hosting on the same port ends at once with code 3 and the reason; a third trying to join is told the host is busy.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
REPLAY_TOOL="$(cd "$BUILD" && pwd)/tools/replay/kdz-replay"
[ -x "$REPLAY_TOOL" ] || e2e_fail "no kdz-replay at $REPLAY_TOOL"
PORT=$((20000 + RANDOM % 20000))
e2e_start_xvfb

# One working folder per player, each with the font, a replay folder and its own option.ini.
for who in host join; do
  mkdir -p "$WORK/$who"
  cp -r "$WORK/font" "$WORK/replay" "$WORK/$who/"
done
e2e_write_ini SHOW_FPS=1 PLAYER1_HP=10 PLAYER2_HP=10
cp "$WORK/option.ini" "$WORK/host/option.ini"
e2e_write_ini SHOW_FPS=1 PLAYER1_HP=1000 PLAYER2_HP=1000
cp "$WORK/option.ini" "$WORK/join/option.ini"

( cd "$WORK/host" && exec timeout -k 5 240 "$GAME" --host "$PORT" ) >"$WORK/host.log" 2>&1 &
HOST_PID=$!
sleep 0.5
( cd "$WORK/join" && exec timeout -k 5 240 "$GAME" --join "127.0.0.1:$PORT" ) >"$WORK/join.log" 2>&1 &
JOIN_PID=$!
trap 'kill $HOST_PID $JOIN_PID 2>/dev/null; e2e_cleanup' EXIT

window_of() {
  local pid=$1 i w
  for i in $(seq 1 200); do
    w=$(xdotool search --onlyvisible --pid "$pid" --name "^${E2E_TITLE}\$" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
HOST_WIN=$(window_of $HOST_PID) || { cat "$WORK/host.log" >&2; e2e_fail "no host window"; }
JOIN_WIN=$(window_of $JOIN_PID) || { cat "$WORK/join.log" >&2; e2e_fail "no joiner window"; }

# A second host on the taken port: the reason on its error output and exit code 3, no message box to wait on.
mkdir -p "$WORK/third"
cp -r "$WORK/font" "$WORK/replay" "$WORK/host/option.ini" "$WORK/third/"
rc=0
( cd "$WORK/third" && exec timeout -k 5 60 "$GAME" --host "$PORT" ) >"$WORK/third-host.log" 2>&1 || rc=$?
[ "$rc" = 3 ] || { cat "$WORK/third-host.log" >&2; e2e_fail "a host on a taken port ended with $rc, not 3"; }
grep -qi "could not host on port $PORT" "$WORK/third-host.log" || e2e_fail "no reason for the taken port"

# A third player joining once the two have met is told the host is busy.
for i in $(seq 1 100); do [ -s "$WORK/join/replay/replay_data.dat" ] && break; sleep 0.1; done
( cd "$WORK/third" && exec timeout -k 5 60 "$GAME" --join "127.0.0.1:$PORT" ) >"$WORK/third-join.log" 2>&1 &
THIRD_PID=$!
for i in $(seq 1 150); do grep -q "netplay: The host is busy" "$WORK/third-join.log" && break; sleep 0.1; done
kill $THIRD_PID 2>/dev/null; wait $THIRD_PID 2>/dev/null
if ! grep -q "netplay: The host is busy" "$WORK/third-join.log"; then
  cat "$WORK/third-join.log" >&2
  e2e_fail "the third player was not told the host is busy"
fi

press() {  # WINDOW KEY
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null
  xdotool key --delay 40 "$2"
}
over() { grep -q "netplay: The match is over" "$WORK/$1.log"; }
ended() { over host && over join; }

# Punches from both sides until both games say the match is over (Red jabs with D, Blue with the arrow key).
for i in $(seq 1 700); do
  ended && break
  kill -0 $HOST_PID 2>/dev/null || { cat "$WORK/host.log" >&2; e2e_fail "the host ended early"; }
  kill -0 $JOIN_PID 2>/dev/null || { cat "$WORK/join.log" >&2; e2e_fail "the joiner ended early"; }
  # A side whose match is over gets no more keys: on its title they would start a local match.
  if [ $((i % 3)) = 0 ]; then over join || press "$JOIN_WIN" Right; else over host || press "$HOST_WIN" d; fi
  sleep 0.2
done
ended || { tail -5 "$WORK/host.log" "$WORK/join.log" >&2; e2e_fail "the match did not end on both sides"; }
import -window root "$WORK/end.png" 2>/dev/null

HOST_REC="$WORK/host/replay/replay_data.dat"
JOIN_REC="$WORK/join/replay/replay_data.dat"
[ -s "$HOST_REC" ] || e2e_fail "the host wrote no replay"
cmp "$HOST_REC" "$JOIN_REC" || e2e_fail "the two replay files differ"
cmp "$WORK/host/replay/replay_data.txt" "$WORK/join/replay/replay_data.txt" || e2e_fail "the two records differ"
grep -q "^PLAYER2_HP=10$" "$WORK/join/replay/replay_data.txt" || e2e_fail "the joiner's record lacks the host's hit points"
for who in host join; do
  ( cd "$WORK/$who" && "$REPLAY_TOOL" --hp 10 10 replay/replay_data.dat ) >"$WORK/$who.report" \
    || e2e_fail "kdz-replay refused the $who's replay"
done
cmp "$WORK/host.report" "$WORK/join.report" || e2e_fail "kdz-replay reports differ"
grep -q "^match: " "$WORK/host.report" || { cat "$WORK/host.report" >&2; e2e_fail "no match result"; }
e2e_log "replay: $(stat -c %s "$HOST_REC") frames; $(tail -n 1 "$WORK/host.report")"

# Esc on each ends both games.
sleep 4.5
press "$HOST_WIN" Escape
press "$JOIN_WIN" Escape
for i in $(seq 1 100); do
  kill -0 $HOST_PID 2>/dev/null || kill -0 $JOIN_PID 2>/dev/null || break
  sleep 0.1
done
kill -0 $HOST_PID 2>/dev/null && e2e_fail "the host did not end on Esc"
kill -0 $JOIN_PID 2>/dev/null && e2e_fail "the joiner did not end on Esc"
e2e_pass
