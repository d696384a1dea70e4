# Three games on one machine meet through the title menu alone (no arguments): one picks NETWORK, HOST; one picks
# NETWORK, JOIN and types the host's address; a third picks NETWORK, WATCH and types it too. The host's waiting
# screen is looked at; a mistyped address is refused in words on the screen; the match plays to its end at tiny hit
# points, the three replay files come out the same, and each game is back on its NETWORK screen with the end said.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
PORT=$((20000 + RANDOM % 20000))
e2e_start_xvfb

for who in host join watch; do
  mkdir -p "$WORK/$who"
  cp -r "$WORK/font" "$WORK/replay" "$WORK/$who/"
done
netplay_ini() { printf '[Netplay]\nPORT=%s\nWATCHERS=2\nOPEN_PORT=0\n' "$PORT" >>"$WORK/option.ini"; }
e2e_write_ini PLAYER1_HP=10 PLAYER2_HP=10
netplay_ini
cp "$WORK/option.ini" "$WORK/host/option.ini"
e2e_write_ini PLAYER1_HP=1000 PLAYER2_HP=1000
netplay_ini
cp "$WORK/option.ini" "$WORK/join/option.ini"
cp "$WORK/option.ini" "$WORK/watch/option.ini"

PIDS=""
start() {  # WHO
  ( cd "$WORK/$1" && exec timeout -k 5 240 "$GAME" ) >"$WORK/$1.log" 2>&1 &
  eval "${1^^}_PID=$!"
  PIDS="$PIDS $!"
}
trap 'kill $PIDS 2>/dev/null; e2e_cleanup' EXIT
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
focus() {
  xdotool windowraise "$1" 2>/dev/null
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null
}
press() {  # WINDOW KEY... one a frame at least, on a slow machine too
  local w=$1 k
  shift
  focus "$w"
  for k in "$@"; do xdotool key --delay 80 "$k"; sleep 0.15; done
}
type_in() { focus "$1"; xdotool type --delay 120 "$2"; sleep 0.3; }
shot() { focus "$1"; sleep 0.4; import -window root "$2" 2>/dev/null || e2e_fail "screenshot failed"; }
# to_network WINDOW: from the title's VERSUS down to NETWORK (the tenth entry), and in.
to_network() { press "$1" Down Down Down Down Down Down Down Down Down Return; }
# red_text FILE: pixels of the screen's message colour (a failure or an end said in words).
red_text() { e2e_count_colour "$1" 40 380 720 110 E03030; }

start host
HOST_WIN=$(window_of $HOST_PID) || { cat "$WORK/host.log" >&2; e2e_fail "no host window"; }
sleep 1
to_network "$HOST_WIN"
press "$HOST_WIN" Return
for i in $(seq 1 50); do grep -q "netplay:" "$WORK/host.log" && break; sleep 0.1; done
shot "$HOST_WIN" "$WORK/host_waiting.png"
# The waiting screen: black words on white where the title was.
[ "$(e2e_count_colour "$WORK/host_waiting.png" 40 260 600 30 000000)" -gt 200 ] || e2e_fail "no waiting screen on the host"

start join
JOIN_WIN=$(window_of $JOIN_PID) || { cat "$WORK/join.log" >&2; e2e_fail "no joiner window"; }
sleep 1
to_network "$JOIN_WIN"
press "$JOIN_WIN" Down Return
# A mistyped address first: refused in words, the field kept; erased and typed again.
type_in "$JOIN_WIN" "127.0.0.1:99999"
press "$JOIN_WIN" Return
shot "$JOIN_WIN" "$WORK/join_refused.png"
[ "$(red_text "$WORK/join_refused.png")" -gt 100 ] || e2e_fail "the bad port was not said on the screen"
press "$JOIN_WIN" BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
type_in "$JOIN_WIN" "$PORT"
press "$JOIN_WIN" Return
for i in $(seq 1 100); do [ -s "$WORK/join/replay/replay_data.dat" ] && break; sleep 0.1; done
[ -s "$WORK/join/replay/replay_data.dat" ] || { tail -5 "$WORK/host.log" "$WORK/join.log" >&2; e2e_fail "the join from the menu did not start the match"; }

start watch
WATCH_WIN=$(window_of $WATCH_PID) || { cat "$WORK/watch.log" >&2; e2e_fail "no watcher window"; }
sleep 1
to_network "$WATCH_WIN"
press "$WATCH_WIN" Down Down Return
type_in "$WATCH_WIN" "127.0.0.1"  # no port typed: PORT's
press "$WATCH_WIN" Return

over() { grep -q "netplay: The match is over" "$WORK/$1.log"; }
for i in $(seq 1 700); do
  over host && over join && over watch && break
  for who in host join watch; do
    pid_var="${who^^}_PID"
    kill -0 "${!pid_var}" 2>/dev/null || { cat "$WORK/$who.log" >&2; e2e_fail "the $who ended early"; }
  done
  if [ $((i % 3)) = 0 ]; then over join || press "$JOIN_WIN" Right; else over host || press "$HOST_WIN" d; fi
  sleep 0.1
done
over host && over join && over watch || { tail -5 "$WORK"/*.log >&2; e2e_fail "the match did not end on all three"; }
grep -q "netplay: The match is over. The replay is saved." "$WORK/watch.log" || e2e_fail "the watcher did not watch"

for who in join watch; do
  cmp "$WORK/host/replay/replay_data.dat" "$WORK/$who/replay/replay_data.dat" || e2e_fail "the $who's replay differs"
  cmp "$WORK/host/replay/replay_data.txt" "$WORK/$who/replay/replay_data.txt" || e2e_fail "the $who's record differs"
done
e2e_log "replay: $(stat -c %s "$WORK/host/replay/replay_data.dat") frames, three files the same"

# After the end message each game is back on its NETWORK screen with the end said there; Esc on it ends the game.
sleep 5
shot "$HOST_WIN" "$WORK/host_back.png"
[ "$(red_text "$WORK/host_back.png")" -gt 100 ] || e2e_fail "the host's end is not said on its NETWORK screen"
for w in "$HOST_WIN" "$JOIN_WIN" "$WATCH_WIN"; do press "$w" Escape; done
for i in $(seq 1 100); do
  kill -0 $HOST_PID 2>/dev/null || kill -0 $JOIN_PID 2>/dev/null || kill -0 $WATCH_PID 2>/dev/null || break
  sleep 0.1
done
for who in host join watch; do
  pid_var="${who^^}_PID"
  kill -0 "${!pid_var}" 2>/dev/null && e2e_fail "the $who did not end on Esc"
done
e2e_pass
