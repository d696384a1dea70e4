#!/usr/bin/env bash
# Installs what is missing, builds the game and the pack's generators, prepares its working folder (run/) and starts
# it there, passing its own arguments on to the game (scripts/play.sh --host, scripts/play.sh --join HOST).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh play
# One line of what is happening in place of the compiler's pages; the whole output stays in build/play-build.log.
mkdir -p build
log=build/play-build.log
say() { if [ -t 1 ]; then printf '\r\033[Kplay: %s' "$1"; else printf 'play: %s\n' "$1"; fi; }
say "configuring the build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKDZ_TESTS=OFF -DKDZ_BENCH=OFF >"$log" 2>&1 ||
  { echo; tail -n 30 "$log"; exit 1; }
say "building the game and its pack generators"
# Only what the game needs to start: the tools are built by the test command or with cmake --build build.
if ! cmake --build build -j"$(nproc)" --target kdz-play 2>&1 | tee -a "$log" |
  { if [ -t 1 ]; then
      { grep --line-buffered -oE '^\[ *[0-9]+(%|/[0-9]+)\]' || true; } |
        while read -r step; do say "building the game and its pack generators $step"; done
    else cat >/dev/null; fi; }; then
  echo; tail -n 40 "$log"; exit 1
fi
say "preparing the working folder run/"
bash tools/assetgen/make_pack.sh build run >>"$log" 2>&1 || { echo; tail -n 30 "$log"; exit 1; }
say "starting the game"
[ -t 1 ] && echo
cd run
exec ../build/KavroDumbraxZELVANO "$@"
