#!/usr/bin/env bash
# The sound bank of the default pack: DEST_DIR/sound/se/voice/*.wav (the announcer's calls, spoken by espeak-ng and
# shaped by kdz-gen-sounds), attack/*.wav and select/*.wav (effects made by kdz-gen-sounds).
# Usage: pack_30_sounds.sh BUILD_DIR DEST_DIR
# Written when a file is missing, or again when the generator or espeak-ng has changed since (a stamp keeps their
# checksum). Files with no stamp beside them are a player's own and are left alone.
set -euo pipefail
build=$1
se=$2/sound/se
gen="$build/tools/assetgen/sounds/kdz-gen-sounds"
stamp="$se/.sounds.stamp"
mkdir -p "$se/voice" "$se/attack" "$se/select"

effects="attack/jab attack/straight attack/hook attack/uppercut attack/air attack/swing attack/heavy attack/guard
attack/down select/cursor select/decide"
all_there() {
  local f
  for f in $effects; do [ -f "$se/$f.wav" ] || return 1; done
  "$gen" calls | while IFS=$'\t' read -r stem _; do [ -f "$se/voice/$stem.wav" ] || exit 1; done
}

if [ ! -x "$gen" ]; then
  echo "pack_30_sounds: $gen is not built (cmake --build BUILD_DIR --target kdz-gen-sounds)" >&2
  exit 1
fi
speak=$(command -v espeak-ng || true)
sum=$( { sha256sum "$gen" | cut -d' ' -f1; [ -n "$speak" ] && espeak-ng --version; } | sha256sum | cut -d' ' -f1)
if all_there; then
  [ -f "$stamp" ] || exit 0                 # the player's own sounds
  [ "$(cat "$stamp")" = "$sum" ] && exit 0  # made by this very generator
fi

tmp=$(mktemp -d "$se/.sounds.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/voice"
"$gen" effects "$tmp"
complete=1
if [ -n "$speak" ]; then
  # A steady, low male voice, spoken a little slowly; kdz-gen-sounds makes it deeper, louder and sets it in a hall.
  while IFS=$'\t' read -r stem words; do
    espeak-ng -v en-us -s 150 -p 30 -a 160 -w "$tmp/voice/$stem.spoken.wav" "$words"
    "$gen" voice "$tmp/voice/$stem.spoken.wav" "$tmp/voice/$stem.wav"
    rm -f "$tmp/voice/$stem.spoken.wav"
  done < <("$gen" calls)
else
  echo "pack_30_sounds: espeak-ng is missing; the announcer's calls are left out" >&2
  complete=0
fi

had_stamp=0
[ -f "$stamp" ] && had_stamp=1
for f in "$tmp"/attack/*.wav "$tmp"/select/*.wav "$tmp"/voice/*.wav; do
  [ -f "$f" ] || continue
  rel=${f#"$tmp"/}
  # A sound the player dropped in (no stamp) is kept.
  if [ -f "$se/$rel" ] && [ "$had_stamp" = 0 ]; then complete=0; continue; fi
  mv -f "$f" "$se/$rel"
done
if [ "$complete" = 1 ]; then echo "$sum" >"$stamp"; else rm -f "$stamp"; fi
