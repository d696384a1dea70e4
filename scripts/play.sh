#!/usr/bin/env bash
# Installs what is missing, builds the game, prepares its working folder (run/) and starts it there, passing its own
# arguments on to the game (scripts/play.sh --host, scripts/play.sh --join HOST).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKDZ_TESTS=OFF -DKDZ_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
bash tools/assetgen/make_pack.sh build run
cd run
exec ../build/KavroDumbraxZELVANO "$@"
