# Every data file of the game (models, motions, spark sheets, sounds, music, font) replaced by a FIFO with no
# writer, a link to /dev/zero or a folder: the game starts as with the files missing. The font's message cannot be
# shown as a box under the offscreen driver, so it reaches standard error; the frame loop runs, and a request to end
# (SIGTERM, which SDL turns into a quit) ends the game with exit code 0.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
MESSAGE="フォント読込失敗"
files=(font/FAMania/FAMania2.6.TTF model/player_red.pmx model/player_blue.pmx model/player_red000.vmd
  model/player_blue000.vmd effect/hit.png effect/guard.png sound/bgm/track.mp3 sound/bgm/track.ogg)
for name in doubleKO fight finalround KO round1 round2 round3 round4 round5 round6 round7 round8 redwin bluewin \
    timeup perfect; do files+=("sound/se/voice/$name.wav"); done
for name in jab straight hook uppercut air guard down; do files+=("sound/se/attack/$name.wav"); done
files+=(sound/se/select/cursor.wav sound/se/select/decide.wav)

for kind in fifo zero folder; do
  for f in "${files[@]}"; do
    rm -rf "${WORK:?}/$f"
    mkdir -p "$(dirname "$WORK/$f")"
    case $kind in
      fifo) mkfifo "$WORK/$f" ;;
      zero) ln -s /dev/zero "$WORK/$f" ;;
      folder) mkdir "$WORK/$f" ;;
    esac
  done
  start=$(date +%s%N)
  e2e_start_game 30 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw"
  for i in $(seq 1 100); do
    grep -q "$MESSAGE" "$WORK/game.log" 2>/dev/null && break
    kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "$kind: the game ended during start-up"
    sleep 0.05
  done
  grep -q "$MESSAGE" "$WORK/game.log" || e2e_fail "$kind: no font message on standard error within 5 s"
  shown=$((($(date +%s%N) - start) / 1000000))
  sleep 0.3  # the frame loop is running once loading is over
  kill -TERM "$GAME_PID"  # timeout passes the signal on to the game
  e2e_wait_exit 5
  [ "$GAME_RC" = 0 ] || e2e_fail "$kind: exit code $GAME_RC after a request to end"
  e2e_log "$kind: font message after ${shown} ms, exit 0"
done
e2e_pass
