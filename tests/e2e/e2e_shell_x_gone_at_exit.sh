# The X server gone or stuck while the game ends does not keep the game from ending: it is gone within 3 seconds.
#   killed: Esc, then the server killed a moment later (at several moments, before, during or after the game's end);
#   stuck, then killed: the server stopped (SIGSTOP: it answers nothing), the game told to end (SIGTERM) and so left
#     waiting on it to let its window go, then the server killed during that end;
#   stuck: the same with the server left stopped, and the game ended by the signal alone;
#   Esc, then stuck: Esc, the server stopped at once (the game ends waiting on it to let the window go, or is caught
#     waiting on it within its last frame), and SIGTERM half a second later; the server left stopped.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"

# ends_within WHAT: the game must end within 3 s (not by timeout's hand).
ends_within() {
  e2e_wait_exit 3
  case "$GAME_RC" in 124|137) e2e_fail "$1: timeout ended the game ($GAME_RC)" ;; esac
  e2e_log "$1: the game ended (exit $GAME_RC): $(tail -n 1 "$WORK/game.log")"
}

start() {
  e2e_start_xvfb
  e2e_start_game 60
  e2e_wait_window
  sleep 1  # the title on show: an idle title draws nothing new, so the game waits on no answer from the server
}

for delay in 0 0.02 0.05 0.1 0.2; do
  start
  e2e_key Escape
  sleep "$delay"
  kill -9 "$XVFB_PID"; wait "$XVFB_PID" 2>/dev/null; XVFB_PID=""
  ends_within "killed $delay s after Esc"
done

for how in "stuck, then killed" stuck "Esc, then stuck"; do
  start
  [ "$how" = "Esc, then stuck" ] && e2e_key Escape
  kill -STOP "$XVFB_PID"
  game=$(pgrep -P "$GAME_PID" | head -n 1)
  [ -n "$game" ] || [ "$how" = "Esc, then stuck" ] || e2e_fail "no game process under timeout"
  [ -n "$game" ] && kill -TERM "$game"
  sleep 0.5
  if [ "$how" != "stuck, then killed" ]; then
    ends_within "$how"
    kill -CONT "$XVFB_PID"
  else
    kill -9 "$XVFB_PID"; kill -CONT "$XVFB_PID"; wait "$XVFB_PID" 2>/dev/null; XVFB_PID=""
    ends_within "$how"
  fi
  [ -n "$XVFB_PID" ] && { kill "$XVFB_PID"; wait "$XVFB_PID" 2>/dev/null; XVFB_PID=""; }
done
e2e_pass
