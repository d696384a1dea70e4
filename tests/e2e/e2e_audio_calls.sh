# The game's sound through SDL's disk audio driver: the default pack's 27 sounds are made and checked (the calls
# with a quarter of their energy above 1 kHz); with voice and effect volumes at 100 the title is silent until Enter,
# then the decide sound and the round-1 call follow at once; with the volumes at 0 nothing is heard at all.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
here=$(cd "$(dirname "$0")" && pwd)
command -v sox >/dev/null || e2e_fail "missing tool: sox"
bash "$here/../../tools/assetgen/pack_30_sounds.sh" "$BUILD" "$WORK" >"$WORK/pack.log" 2>&1 ||
  e2e_fail "the sound step of the pack failed: $(tail -n 3 "$WORK/pack.log")"

# stat_of FILE [sox input options]: "peak rms seconds" of a sound.
stat_of() {
  local f=$1; shift
  sox "$@" "$f" -n stat 2>&1 | awk '/^Maximum amplitude/ {mx=$3} /^Minimum amplitude/ {mn=-$3}
    /^RMS +amplitude/ {r=$3} /^Length/ {l=$3} END {p = mx > mn ? mx : mn; print p+0, r+0, l+0}'
}

count=0
for f in "$WORK"/sound/se/voice/*.wav "$WORK"/sound/se/attack/*.wav "$WORK"/sound/se/select/*.wav; do
  [ -f "$f" ] || continue
  count=$((count + 1))
  read -r peak rms len < <(stat_of "$f")
  awk -v p="$peak" -v r="$rms" -v l="$len" 'BEGIN { exit !(p >= 0.85 && p <= 0.90 && r >= 0.03 && l >= 0.05 && l <= 3) }' ||
    e2e_fail "$(basename "$f"): peak $peak, rms $rms, length $len s (wanted a -1 dBFS peak, audible, 0.05 to 3 s)"
done
[ "$count" = 27 ] || e2e_fail "the pack holds $count sounds, not 27"
# The announcer has presence: a quarter or more of every call's energy lies above 1 kHz (its consonants carry).
for f in "$WORK"/sound/se/voice/*.wav; do
  all=$(sox "$f" -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}')
  high=$(sox "$f" -n sinc 1000 stat 2>&1 | awk '/^RMS +amplitude/ {print $3}')
  awk -v a="$all" -v h="$high" 'BEGIN { exit !(a > 0 && (h / a) ^ 2 >= 0.25) }' ||
    e2e_fail "$(basename "$f"): only $(awk -v a="$all" -v h="$high" 'BEGIN { printf "%.0f", 100 * (h / a) ^ 2 }')% of its energy above 1 kHz"
done

e2e_start_xvfb
RAW=(-t raw -r 44100 -e signed -b 16 -c 2)
BYTES_PER_SECOND=$((44100 * 4))
size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }

# play VOLUME: the title for a moment, Enter, three seconds of the Intro, Esc. Sets OUT and PRESSED (bytes of output
# written when Enter went in).
play() {
  OUT="$WORK/out-$1.raw"
  e2e_write_ini SE_VOLUME="$1" VOICE_VOLUME="$1"
  e2e_start_game 60 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$OUT"
  e2e_wait_window
  local i
  for i in $(seq 1 100); do [ "$(size_of "$OUT")" -ge "$BYTES_PER_SECOND" ] && break; sleep 0.05; done
  PRESSED=$(size_of "$OUT")
  [ "$PRESSED" -gt 0 ] || e2e_fail "no sound output from the game at volume $1"
  e2e_key Return
  for i in $(seq 1 200); do [ "$(size_of "$OUT")" -ge $((PRESSED + 3 * BYTES_PER_SECOND)) ] && break; sleep 0.05; done
  e2e_key Escape
  e2e_wait_exit
  [ "$GAME_RC" = 0 ] || e2e_fail "the game ended with $GAME_RC at volume $1"
}

play 100
head -c "$PRESSED" "$OUT" >"$WORK/before.raw"
tail -c +"$((PRESSED + 1))" "$OUT" >"$WORK/after.raw"
read -r peak _ _ < <(stat_of "$WORK/before.raw" "${RAW[@]}")
[ "$peak" = 0 ] || e2e_fail "the title was not silent before Enter (peak $peak)"
read -r peak _ len < <(stat_of "$WORK/after.raw" "${RAW[@]}")
awk -v p="$peak" 'BEGIN { exit !(p > 0.5) }' || e2e_fail "Enter brought no loud sound (peak $peak)"
# Where the sound starts and stops after Enter: it starts at once (the decide chime) and goes on past the chime's
# length (the round-1 call starts with the Intro).
sox "${RAW[@]}" "$WORK/after.raw" -t raw -e signed -b 16 -c 1 "$WORK/after-mono.raw" remix 1
read -r first last < <(od -An -v -td2 -w2 "$WORK/after-mono.raw" | awk '{v=$1<0?-$1:$1} v>300 {if (f=="") f=NR; l=NR} END {print f+0, l+0}')
awk -v f="$first" 'BEGIN { exit !(f / 44100 < 0.8) }' || e2e_fail "the sound came $(awk -v f="$first" 'BEGIN{print f/44100}') s after Enter"
awk -v f="$first" -v l="$last" 'BEGIN { exit !((l - f) / 44100 > 1.2) }' ||
  e2e_fail "only $(awk -v f="$first" -v l="$last" 'BEGIN{print (l-f)/44100}') s of sound after Enter: no round-1 call"
e2e_log "volume 100: sound from $(awk -v f="$first" 'BEGIN{print f/44100}') s to $(awk -v l="$last" 'BEGIN{print l/44100}') s after Enter, peak $peak"

play 0
read -r peak _ len < <(stat_of "$OUT" "${RAW[@]}")
[ "$peak" = 0 ] || e2e_fail "volume 0 was heard (peak $peak over $len s)"
awk -v l="$len" 'BEGIN { exit !(l > 3) }' || e2e_fail "only $len s of output at volume 0"
e2e_pass
