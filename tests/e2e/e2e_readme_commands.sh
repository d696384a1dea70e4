# Every command the README shows in a code block names a program that is there, at the path it gives (from the
# repository's root, or from run/ after a `cd run` line); every program of ours it names prints its usage with --help;
# and every line that runs headless as it stands (kdz-replay, kdz-inspect and kdz-ponytail on the generated boxer,
# kdz-arena --table) runs and succeeds, in a scratch copy of the layout with a generated replay and boxers. Lines with
# placeholders (RED, FILE, [options], ~/...) are run with their optional parts left out where that leaves nothing to
# fill in. kdz-video's line needs the whole pack (e2e_video_export makes a video) and kdz-dropin's a player's own
# model, so those two are only asked for --help. Needs no display.
set -u
BUILD=${2:?build folder}
case "$BUILD" in /*) ;; *) BUILD="$PWD/$BUILD" ;; esac
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
README="$ROOT/README.md"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kdz-readme.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$WORK/out.txt" ] && { echo "--- output ---" >&2; tail -n 12 "$WORK/out.txt" >&2; }; exit 1; }

# The layout the README's commands expect: build/ (the build folder), run/ with a replay and the generated boxers,
# scripts/ and tools/ (the repository's own), and a scratch tmp/ for what the commands write to /tmp.
mkdir -p "$WORK/run/replay" "$WORK/run/model" "$WORK/tmp"
ln -s "$BUILD" "$WORK/build"
ln -s "$ROOT/scripts" "$WORK/scripts"
ln -s "$ROOT/tools" "$WORK/tools"
"$BUILD/tools/arena/kdz-arena" --matches 1 --save 0 "$WORK/run/replay/replay_data.dat" cpu3 cpu2 >"$WORK/out.txt" 2>&1 ||
  fail "kdz-arena could not make a replay"
# The record the game writes beside its replay, and the pack's settings in the game's folder.
rules=$("$BUILD/tools/replay/kdz-replay" --version | sed -E 's/.*rules version ([0-9]+).*/\1/')
printf '; the match recorded in replay_data.dat\n[Match]\nRULES=%s\nPLAYER1_HP=1000\nPLAYER2_HP=1000\n' "$rules" \
  >"$WORK/run/replay/replay_data.txt"
cp "$ROOT/tools/assetgen/option.ini" "$WORK/run/option.ini"
mkdir -p "$WORK/tmp/boxers"
"$BUILD/tools/assetgen/boxers/kdz-gen-boxers" "$WORK/tmp/boxers" >"$WORK/out.txt" 2>&1 || fail "kdz-gen-boxers failed"
cp "$WORK/tmp/boxers"/player_red* "$WORK/run/model/" || fail "no generated red boxer"
cp "$WORK/run/model/player_red000.vmd" "$WORK/other.vmd"  # the README's example of a motion of one's own

# The code blocks' lines, as "LINE_NUMBER<TAB>TEXT", each block closed by a "```" line; the menu's picture left out
# (its lines begin with spaces).
blocks=$(awk '/^```/ { if (inside) print NR "\t```"; inside = !inside; next } inside && !/^ / { print NR "\t" $0 }' "$README")
[ -n "$blocks" ] || fail "no code blocks found in the README"

# program WORD DIR: the file a command's first word names, seen from DIR: a path, or a bare name of one of our tools
# (found in the build's tools folder); empty when the word is neither.
program() {
  case "$1" in
    */*) echo "$2/$1" ;;
    kdz-*) find -L "$WORK/build/tools" -maxdepth 2 -type f -name "$1" -perm -u+x 2>/dev/null | head -n 1 ;;
    *) echo "" ;;
  esac
}

checked=0
ran=0
helped=" "
cd "$WORK" || exit 1
here="$WORK"
while IFS=$'\t' read -r number line; do
  text=${line%%#*}  # the comment after a command
  text=$(echo "$text" | sed 's/[[:space:]]*$//')
  [ -n "$text" ] || continue
  if [ "$text" = '```' ]; then here="$WORK"; continue; fi  # a block's `cd` holds to its end
  read -r -a words <<<"$text"
  first=${words[0]}
  if [ "$first" = cd ]; then
    here="$WORK/${words[1]}"
    [ -d "$here" ] || fail "README line $number: cd ${words[1]}: no such folder in the layout"
    continue
  fi
  [ "$first" = cp ] && continue  # moving files about, shown beside the tools
  exe=$(program "$first" "$here")
  [ -n "$exe" ] && [ -e "$exe" ] || fail "README line $number: $first is not there (from ${here#"$WORK"}/): $line"
  checked=$((checked + 1))
  name=${exe##*/}
  # Our compiled tools answer --help with their usage; the scripts are only looked for.
  case "$name" in
    kdz-*)
      if [ "${helped#* "$name" }" = "$helped" ]; then
        timeout -k 2 20 "$exe" --help >out.txt 2>&1 || fail "README line $number: $name --help exited $?"
        grep -q "^usage: $name" out.txt || fail "README line $number: $name --help printed no usage"
        helped="$helped$name "
      fi
      ;;
    *) continue ;;
  esac
  # The optional parts left out; what remains is run only if nothing is left to fill in.
  concrete=$(echo "$text" | sed -E 's/\[[^]]*\]//g; s/[[:space:]]+/ /g')
  if echo "$concrete" | grep -Eq '(^| )[A-Z][A-Z_]+( |$)|~|\||\.\.\.'; then continue; fi
  case "$name" in kdz-video | kdz-dropin) continue ;; esac  # a whole pack's video; a player's own model
  concrete=${concrete//\/tmp\//$WORK/tmp/}
  read -r -a args <<<"$concrete"
  (cd "$here" && timeout -k 2 120 "$exe" "${args[@]:1}") >out.txt 2>&1 ||
    fail "README line $number exited $?: $line"
  ran=$((ran + 1))
done <<<"$blocks"

[ "$checked" -ge 10 ] || fail "only $checked commands found in the README's code blocks"
[ "$ran" -ge 5 ] || fail "only $ran of the README's commands ran as they stand"
echo "PASS e2e_readme_commands: $checked commands found, $ran run as they stand, --help of:$helped" >&2
