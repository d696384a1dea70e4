#!/usr/bin/env bash
# Runs a benchmark program of this tree side by side with the same program built against an earlier commit,
# alternating runs so both see the same machine.
#   scripts/compare-bench.sh [--own-source] COMMIT BENCH [RUNS] [-- ARGS...]
#   e.g. scripts/compare-bench.sh 753d3da bench_model_frame 3 -- --figures-only
# JOBS=N builds with N jobs (default: every core).
# The earlier commit gets this tree's source of the program (and the model bench's refined boxers and stand-ins, and the
# picture hash);
# against a kit from before the scene scale, the program's scale calls become stand-ins that keep the full picture. With
# --own-source the earlier commit keeps its own source of the program (for a commit from before the calls it makes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/compare-bench.sh [--own-source] COMMIT BENCH [RUNS] [-- ARGS...]"
own=0
[ "${1:-}" = --own-source ] && { own=1; shift; }
commit=${1:?$usage}
bench=${2:?$usage}
shift 2
runs=3
if [ $# -gt 0 ] && [ "$1" != -- ]; then runs=$1; shift; fi
[ "${1:-}" = -- ] && shift
[ -f "$root/tests/bench/$bench.cpp" ] || { echo "no tests/bench/$bench.cpp"; exit 2; }
work=$(mktemp -d)
trap 'git -C "$root" worktree remove --force "$work/old" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

git -C "$root" worktree add --detach "$work/old" "$commit" >/dev/null 2>&1
if [ $own = 0 ]; then
  cp "$root/tests/bench/$bench.cpp" "$root"/tests/bench/{refined_boxers,standin_model}.{cpp,h} \
    "$root/tests/bench/pixel_hash.h" \
    "$root/tests/bench/CMakeLists.txt" \
    "$work/old/tests/bench/"
fi
if [ $own = 0 ] && ! grep -rq "kit_set_scene_scale" "$work/old/src/platform/sdl"; then
  stand_ins='void kit_set_scene_scale(int) {}\nfloat sdlk_scene_current_scale() { return 1.0f; }\n'
  stand_ins+='bool sdlk_scene_detail_reduced() { return false; }\n\nnamespace {'
  sed -i "0,/^namespace {\$/s//$stand_ins/" "$work/old/tests/bench/$bench.cpp"
fi

# The rules benches run on the recording kit, which is built with the tests.
tests=OFF
[[ $bench =~ _rules|_logic ]] && tests=ON
build() {  # source folder, build folder
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DKDZ_TESTS=$tests -DKDZ_BENCH=ON >"$2.log" 2>&1 &&
    cmake --build "$2" -j"${JOBS:-$(nproc)}" --target "$bench" >>"$2.log" 2>&1 || { tail -n 30 "$2.log"; exit 1; }
}
build "$root" "$work/new"
build "$work/old" "$work/old-build"

cd "$work"
mkdir -p replay  # a bench that keeps its replay on disk writes it here
for ((i = 1; i <= runs; i++)); do
  "$work/old-build/tests/bench/$bench" "$@" 2>&1 | sed "s/^/old $i: /"
  "$work/new/tests/bench/$bench" "$@" 2>&1 | sed "s/^/new $i: /"
done
