# Three games on one machine: one hosts, one joins, and a third watches with --watch once the match has begun. The
# match plays to its end at tiny hit points; the watcher's replay file and the record beside it come out the same as
# the players', byte for byte, and its window shows the battle. A watcher of a host that takes none is told so.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
PORT=$((20000 + RANDOM % 20000))
e2e_start_xvfb
PLAYERS_DISPLAY=$DISPLAY
# The watcher on a screen of its own, so that its picture is never under a player's window.
: >"$WORK/xvfb2.display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/xvfb2.display" >"$WORK/xvfb2.log" 2>&1 &
XVFB2_PID=$!
for i in $(seq 1 200); do [ -n "$(tr -dc 0-9 <"$WORK/xvfb2.display")" ] && break; sleep 0.05; done
WATCH_DISPLAY=":$(tr -dc 0-9 <"$WORK/xvfb2.display")"
[ "$WATCH_DISPLAY" != ":" ] || e2e_fail "the watcher's Xvfb did not start"

for who in host join watch lone; do
  mkdir -p "$WORK/$who"
  cp -r "$WORK/font" "$WORK/replay" "$WORK/$who/"
done
e2e_write_ini SHOW_FPS=1 PLAYER1_HP=10 PLAYER2_HP=10
cp "$WORK/option.ini" "$WORK/host/option.ini"
printf '[Netplay]\nWATCHERS=4\n' >>"$WORK/host/option.ini"
cp "$WORK/option.ini" "$WORK/lone/option.ini"  # hosts without WATCHERS: takes none
e2e_write_ini SHOW_FPS=1 PLAYER1_HP=1000 PLAYER2_HP=1000
cp "$WORK/option.ini" "$WORK/join/option.ini"
cp "$WORK/option.ini" "$WORK/watch/option.ini"

start() {  # WHO ARGS... (the watcher on its own screen)
  local who=$1 display=$PLAYERS_DISPLAY
  shift
  [ "$who" = watch ] && display=$WATCH_DISPLAY
  ( cd "$WORK/$who" && DISPLAY=$display exec timeout -k 5 240 "$GAME" "$@" ) >"$WORK/$who.log" 2>&1 &
}
start host --host "$PORT"
HOST_PID=$!
sleep 0.5
start join --join "127.0.0.1:$PORT"
JOIN_PID=$!
WATCH_PID=""
LONE_PID=""
trap 'kill $HOST_PID $JOIN_PID $WATCH_PID $LONE_PID $XVFB2_PID 2>/dev/null; e2e_cleanup' EXIT

window_of() {  # PID [DISPLAY]
  local pid=$1 i w
  local DISPLAY=${2:-$PLAYERS_DISPLAY}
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

press() {  # WINDOW KEY [DISPLAY]
  local DISPLAY=${3:-$PLAYERS_DISPLAY}
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null
  xdotool key --delay 40 "$2"
}
over() { grep -q "netplay: The match is over" "$WORK/$1.log"; }

# The watcher comes once the match has run a while: it must still get every frame from the first.
for i in $(seq 1 100); do [ "$(stat -c %s "$WORK/join/replay/replay_data.dat" 2>/dev/null || echo 0)" -gt 120 ] && break; sleep 0.1; done
start watch --watch "127.0.0.1:$PORT"
WATCH_PID=$!
WATCH_WIN=$(window_of $WATCH_PID "$WATCH_DISPLAY") || { cat "$WORK/watch.log" >&2; e2e_fail "no watcher window"; }

# Punches from both players until all three say the match is over; a look at the watcher's window on the way.
shot=""
for i in $(seq 1 700); do
  over host && over join && over watch && break
  for who in HOST JOIN WATCH; do
    pid_var=${who}_PID
    kill -0 "${!pid_var}" 2>/dev/null || { cat "$WORK/${who,,}.log" >&2; e2e_fail "the ${who,,} game ended early"; }
  done
  if [ -z "$shot" ] && [ "$i" -gt 10 ]; then
    eval "$(DISPLAY=$WATCH_DISPLAY xdotool getwindowgeometry --shell "$WATCH_WIN")"
    DISPLAY=$WATCH_DISPLAY import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$WORK/watch.png" 2>/dev/null \
      && shot=1
  fi
  if [ $((i % 3)) = 0 ]; then over join || press "$JOIN_WIN" Right; else over host || press "$HOST_WIN" d; fi
  sleep 0.2
done
over host && over join || { tail -5 "$WORK/host.log" "$WORK/join.log" >&2; e2e_fail "the match did not end"; }
for i in $(seq 1 100); do over watch && break; sleep 0.1; done
over watch || { cat "$WORK/watch.log" >&2; e2e_fail "the watcher did not see the match to its end"; }
grep -q "netplay: The match is over. The replay is saved." "$WORK/watch.log" || e2e_fail "no end message on the watcher"

# The watcher drew the battle (the hit-point bars and the round stars), not its black-on-white waiting screen.
[ -n "$shot" ] || e2e_fail "no picture of the watcher's window"
colours=$(convert "$WORK/watch.png" +repage -format %k info:)
[ "$colours" -gt 4 ] || e2e_fail "the watcher's window shows $colours colours: no battle"

HOST_REC="$WORK/host/replay/replay_data.dat"
[ -s "$HOST_REC" ] || e2e_fail "the host wrote no replay"
for who in join watch; do
  cmp "$HOST_REC" "$WORK/$who/replay/replay_data.dat" || e2e_fail "the $who's replay file differs from the host's"
  cmp "$WORK/host/replay/replay_data.txt" "$WORK/$who/replay/replay_data.txt" || e2e_fail "the $who's record differs"
done
e2e_log "three identical replays of $(stat -c %s "$HOST_REC") frames; the watcher's picture had $colours colours"

# A host that takes no watchers (WATCHERS missing): the watcher is told so and goes back to its title.
start lone --host $((PORT + 1))
LONE_PID=$!
sleep 1
rc=0
( cd "$WORK/watch" && DISPLAY=$WATCH_DISPLAY exec timeout -k 5 20 "$GAME" --watch "127.0.0.1:$((PORT + 1))" ) >"$WORK/refused.log" 2>&1 &
REFUSED_PID=$!
for i in $(seq 1 100); do grep -q "netplay: The host takes no watchers" "$WORK/refused.log" && break; sleep 0.1; done
kill $REFUSED_PID 2>/dev/null; wait $REFUSED_PID 2>/dev/null || rc=$?
grep -q "netplay: The host takes no watchers" "$WORK/refused.log" || { cat "$WORK/refused.log" >&2; e2e_fail "no refusal"; }

kill $LONE_PID 2>/dev/null; wait $LONE_PID 2>/dev/null

# Esc ends every game.
press "$HOST_WIN" Escape
press "$JOIN_WIN" Escape
press "$WATCH_WIN" Escape "$WATCH_DISPLAY"
for i in $(seq 1 100); do
  kill -0 $HOST_PID 2>/dev/null || kill -0 $JOIN_PID 2>/dev/null || kill -0 $WATCH_PID 2>/dev/null || break
  sleep 0.1
done
for who in HOST JOIN WATCH; do
  pid_var=${who}_PID
  kill -0 "${!pid_var}" 2>/dev/null && e2e_fail "the ${who,,} game did not end on Esc"
done
e2e_pass
