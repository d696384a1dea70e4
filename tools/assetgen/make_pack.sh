#!/usr/bin/env bash
# Builds the default asset pack into a working folder. Usage: make_pack.sh BUILD_DIR DEST_DIR
# Every step is skipped when its output is already there and its inputs have not changed; a player's own
# option.ini and files dropped into the folders are never overwritten.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
dest=$(cd "$2" && pwd)
mkdir -p "$dest"/{font/FAMania,model,effect,sound/se/voice,sound/se/attack,sound/se/select,sound/bgm,replay}

# The font: Debian's DotGothic16 (SIL Open Font License) under the name the game looks for.
font_src=/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf
if [ -f "$font_src" ]; then
  cmp -s "$font_src" "$dest/font/FAMania/FAMania2.6.TTF" || cp "$font_src" "$dest/font/FAMania/FAMania2.6.TTF"
  for doc in /usr/share/doc/fonts-dotgothic16/copyright; do
    [ -f "$doc" ] && cp "$doc" "$dest/font/FAMania/LICENSE.txt"
  done
fi

# The settings: written only when the player has none.
[ -f "$dest/option.ini" ] || cp "$here/option.ini" "$dest/option.ini"

# The generated parts of the pack, one script each (pack_*.sh BUILD_DIR DEST_DIR), in name order.
for step in "$here"/pack_*.sh; do
  [ -f "$step" ] || continue
  bash "$step" "$build" "$dest"
done
