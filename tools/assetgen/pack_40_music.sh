#!/usr/bin/env bash
# The music of the default pack: DEST_DIR/sound/bgm/ring_fever.mp3 (lame) and last_round.ogg (oggenc), composed and
# rendered by kdz-gen-sounds as seamless loops. Usage: pack_40_music.sh BUILD_DIR DEST_DIR
# Written when a track is missing, or again when the generator or an encoder has changed since (a stamp keeps their
# checksum). Other files in sound/bgm/ are the player's and are never touched.
set -euo pipefail
build=$1
bgm=$2/sound/bgm
gen="$build/tools/assetgen/sounds/kdz-gen-sounds"
stamp="$bgm/.music.stamp"
mkdir -p "$bgm"

if [ ! -x "$gen" ]; then
  echo "pack_40_music: $gen is not built (cmake --build BUILD_DIR --target kdz-gen-sounds)" >&2
  exit 1
fi
for tool in lame oggenc; do
  command -v "$tool" >/dev/null || { echo "pack_40_music: $tool is missing; no music is made" >&2; exit 0; }
done
sum=$( { sha256sum "$gen" | cut -d' ' -f1; lame --version | head -n 1; oggenc --version; } | sha256sum | cut -d' ' -f1)
if [ -f "$bgm/ring_fever.mp3" ] && [ -f "$bgm/last_round.ogg" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then
  exit 0
fi

tmp=$(mktemp -d "$bgm/.music.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$gen" music "$tmp"
# Constant bit rate and a fixed stream serial number, so the same inputs give the same bytes.
lame --quiet -b 160 "$tmp/ring_fever.wav" "$tmp/ring_fever.mp3" &
oggenc -Q -q 4 --serial 20240 -o "$tmp/last_round.ogg" "$tmp/last_round.wav"
wait
mv -f "$tmp/ring_fever.mp3" "$tmp/last_round.ogg" "$bgm/"
echo "$sum" >"$stamp"
