#!/usr/bin/env bash
# The spark sheets of the default pack: DEST_DIR/effect/hit.png and guard.png. Usage: pack_20_sparks.sh BUILD_DIR DEST_DIR
# Written when missing, or again when the generator has changed since it wrote them (a stamp beside the sheets keeps
# the generator's checksum). Sheets with no stamp are a player's own and are left alone.
set -euo pipefail
build=$1
dest=$2/effect
gen="$build/tools/assetgen/sparks/kdz-gen-sparks"
stamp="$dest/.sparks.stamp"
mkdir -p "$dest"

have_both() { [ -f "$dest/hit.png" ] && [ -f "$dest/guard.png" ]; }

if [ ! -x "$gen" ]; then
  have_both && exit 0
  echo "pack_20_sparks: $gen is not built (cmake --build BUILD_DIR --target kdz-gen-sparks)" >&2
  exit 1
fi
sum=$(sha256sum "$gen" | cut -d' ' -f1)
if have_both; then
  [ -f "$stamp" ] || exit 0                        # the player's own sheets
  [ "$(cat "$stamp")" = "$sum" ] && exit 0         # made by this very generator
fi
tmp=$(mktemp -d "$dest/.sparks.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$gen" "$tmp"
kept=0
for f in hit.png guard.png; do
  # A sheet the player dropped in (no stamp) is kept even when its partner is missing.
  if [ -f "$dest/$f" ] && [ ! -f "$stamp" ]; then kept=1; continue; fi
  mv -f "$tmp/$f" "$dest/$f"
done
# The stamp claims both sheets; with one of the player's kept there is none, so it is never overwritten later.
if [ "$kept" = 0 ]; then echo "$sum" > "$stamp"; else rm -f "$stamp"; fi
