# The whole game built with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, under Xvfb with the default
# asset pack, the player's default settings and sound on SDL's disk driver: a short versus match with punches from
# both sides, back to the title, a moment of its replay, Esc. It must exit 0 with no sanitizer report (the leak check
# at exit leaves out only what tests/lsan.supp names). The same game with a leak of ours planted at start-up must fail,
# and its report must name our function and hold nothing else.
# Usage: bash leak_game_match.sh GAME PLANTED_GAME BUILD_DIR (the build holds the asset generators).
. "$(dirname "$0")/../e2e/lib.sh"
PLANTED=${2:?game with a planted leak}
e2e_init "$1" "${3:?build folder}"
case "$PLANTED" in /*) ;; *) PLANTED="$PWD/$PLANTED" ;; esac
[ -x "$PLANTED" ] || e2e_fail "no game with a planted leak at $PLANTED"
export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
HERE=$(cd "$(dirname "$0")" && pwd)
RECORD="$WORK/replay/replay_data.dat"
# Anything any of the sanitizers prints when it finds a fault.
REPORT='ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: '

bash "$HERE/../../tools/assetgen/make_pack.sh" "$BUILD" "$WORK" >"$WORK/pack.log" 2>&1 ||
  e2e_fail "the asset pack: $(tail -n 3 "$WORK/pack.log")"
cp "$HERE/../../tools/assetgen/option.ini" "$WORK/option.ini"
e2e_start_xvfb
E2E_WAIT_SECONDS=60


started=$(date +%s)
e2e_start_game 240 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw"
e2e_wait_window 60
sleep 0.5
e2e_key Return
# The Intro takes 181 frames; then both sides jab, throw straights, then Red a hook and Blue an uppercut.
e2e_wait_frames 185
e2e_key d Right
e2e_wait_frames 235
e2e_key s Down
e2e_wait_frames 300
e2e_key a Up
e2e_wait_frames 420
e2e_key r
sleep 0.5
e2e_key p
sleep 1
e2e_key Return
sleep 0.5
e2e_key Escape
e2e_wait_exit 120
cp "$WORK/game.log" "$WORK/clean.log"
e2e_log "the match: $(e2e_frames) battle frames, $(stat -c %s "$WORK/audio.raw" 2>/dev/null || echo 0) bytes of sound," \
  "$(($(date +%s) - started)) s"
if grep -qE "$REPORT" "$WORK/clean.log"; then
  grep -E -A 12 "$REPORT" "$WORK/clean.log" | head -n 60 >&2
  e2e_fail "a sanitizer report from the game (exit code $GAME_RC)"
fi
[ "$GAME_RC" = 0 ] || e2e_fail "the game ended with $GAME_RC"
[ -s "$WORK/audio.raw" ] || e2e_fail "the game made no sound output"

# The planted leak: 64 bytes from plant_leak_at_start, the only leak reported.
started=$(date +%s)
GAME=$PLANTED
e2e_start_game 120 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio-planted.raw"
e2e_wait_window 60
sleep 0.5
e2e_key Escape
e2e_wait_exit 60
e2e_log "the game with a planted leak: exit code $GAME_RC, $(($(date +%s) - started)) s"
[ "$GAME_RC" != 0 ] || e2e_fail "the game with a planted leak exited 0"
grep -q "ERROR: LeakSanitizer: detected memory leaks" "$WORK/game.log" || e2e_fail "no leak report for the planted leak"
grep -A 3 "^Direct leak of 64 byte(s) in 1 object(s)" "$WORK/game.log" | grep -q "in plant_leak_at_start" ||
  e2e_fail "the report does not name plant_leak_at_start"
grep -q "^SUMMARY: AddressSanitizer: 64 byte(s) leaked in 1 allocation(s)" "$WORK/game.log" ||
  e2e_fail "the report holds more than the planted leak"
e2e_pass
