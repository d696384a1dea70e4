#!/usr/bin/env bash
# The default boxers: model/player_red.pmx and model/player_blue.pmx with motions 000 to 015 each, made by
# kdz-gen-boxers. Usage: pack_10_boxers.sh BUILD_DIR DEST_DIR. Runs again only when a file is missing or the
# generator has changed since the files were made. A file a player has put in place of one of ours is kept.
set -euo pipefail
build=$1
dest=$2
gen="$build/tools/assetgen/boxers/kdz-gen-boxers"
if [ ! -x "$gen" ]; then
  echo "pack_10_boxers: $gen is not built (cmake --build BUILD_DIR --target kdz-gen-boxers)" >&2
  exit 1
fi
mkdir -p "$dest/model"
stamp="$dest/model/.boxers-generator"
sum=$(cksum <"$gen")
fresh=1
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ] || fresh=0
for side in red blue; do
  [ -f "$dest/model/player_$side.pmx" ] || fresh=0
  for n in $(seq -f %03g 0 15); do
    [ -f "$dest/model/player_$side$n.vmd" ] || fresh=0
  done
done
[ "$fresh" = 1 ] && exit 0

# Made afresh in a scratch folder, then copied over only the files that are missing or still exactly as we wrote
# them last time (.boxers-files lists their checksums): a player's own model or motion under one of these names stays.
made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT
"$gen" "$made"
manifest="$dest/model/.boxers-files"
next=$(mktemp)
for file in "$made"/*; do
  name=$(basename "$file")
  target="$dest/model/$name"
  if [ ! -e "$target" ] || grep -qxF "$(cksum <"$target") $name" "$manifest" 2>/dev/null; then
    cp "$file" "$target"
  fi
  cmp -s "$file" "$target" && echo "$(cksum <"$target") $name" >>"$next"
done
mv "$next" "$manifest"
echo "$sum" >"$stamp"
