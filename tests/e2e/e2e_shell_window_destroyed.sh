# A window destroyed by another client (xdotool windowclose) or cut off with its connection (xdotool windowkill, as
# xkill does) ends the game the way a close request does: shutdown runs, the exit code is 0, and the replay of the
# versus match in progress keeps every battle frame played.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
RECORD="$WORK/replay/replay_data.dat"
e2e_start_xvfb

for how in windowclose windowkill; do
  rm -f "$RECORD"
  e2e_start_game 60
  e2e_wait_window
  sleep 0.5
  e2e_key Return
  for i in $(seq 1 200); do [ "$(e2e_frames)" -ge 60 ] && break; sleep 0.05; done
  [ "$(e2e_frames)" -ge 60 ] || e2e_fail "$how: the versus match did not start (record at $(e2e_frames) frames)"
  before=$(e2e_frames)
  xdotool "$how" "$WINDOW" || e2e_fail "xdotool $how failed"
  e2e_wait_exit 10
  [ "$GAME_RC" = 0 ] || e2e_fail "$how: exit code $GAME_RC"
  after=$(e2e_frames)
  [ "$after" -ge "$before" ] || e2e_fail "$how: the record shrank from $before to $after frames"
  # Nothing was pressed during the match, so every frame's byte of punch requests is 0.
  [ "$(tr -d '\000' <"$RECORD" | wc -c)" = 0 ] || e2e_fail "$how: the record holds bytes other than 0"
  e2e_log "$how: exit 0, record of $after frames"
done
e2e_pass
