#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch and runs every test: unit tests, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, kit tests, end-to-end tests, a short match of the whole game under
# the sanitizers and short fuzz runs.
# Exits non-zero on any failure.
#   scripts/test.sh           everything, from scratch
#   scripts/test.sh --quick   the unit tests alone, built incrementally in build-quick/ (a minute or less)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
bash scripts/deps.sh test || { echo "could not install the packages the tests need"; exit 1; }

if [ "${1:-}" = --quick ]; then
  cmake -S . -B build-quick -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKDZ_STRICT=ON -DKDZ_UNIT_ONLY=ON -DKDZ_BENCH=OFF \
    >build-quick.configure.log 2>&1 || { cat build-quick.configure.log; exit 1; }
  cmake --build build-quick -j"$jobs" 2>&1 | tail -n 40
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "the unit tests did not compile"; exit 1; }
  cd build-quick && exec ctest -L unit -j"$jobs" --output-on-failure
elif [ $# -gt 0 ]; then
  echo "usage: scripts/test.sh [--quick]"
  exit 2
fi

passed=0
failed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }

# Reads ctest's closing line ("... N tests failed out of M") into the totals.
count_ctest() {
  local line total bad
  line=$(grep -E 'tests? failed out of' "$1" | tail -n 1)
  if [ -z "$line" ]; then fail "$2: ctest printed no summary"; return; fi
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

run_build() {  # name, cmake options...; builds every target, or only those listed in $BUILD_TARGETS
  local dir=$1; shift
  rm -rf "$dir"
  cmake -S . -B "$dir" "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  # shellcheck disable=SC2086
  cmake --build "$dir" -j"$jobs" ${BUILD_TARGETS:+--target $BUILD_TARGETS} 2>&1 | tail -n 40
  return "${PIPESTATUS[0]}"
}

# 1. The test build: unit, kit and end-to-end tests.
if run_build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKDZ_STRICT=ON; then
  (cd build-test && ctest --output-on-failure -j"$jobs" 2>&1) | tee build-test.ctest.log
  count_ctest build-test.ctest.log "test build"
else
  fail "the test build did not compile"
fi

# 2. The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
if run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DKDZ_STRICT=ON -DKDZ_SANITIZE=ON -DKDZ_UNIT_ONLY=ON -DKDZ_BENCH=OFF; then
  (cd build-asan && ctest --output-on-failure -j"$jobs" 2>&1) | tee build-asan.ctest.log
  count_ctest build-asan.ctest.log "sanitizer build"
else
  fail "the sanitizer build did not compile"
fi

# 3. The whole game under the sanitizers over a short match under Xvfb: a clean exit, and a failure with a leak planted.
if BUILD_TARGETS="kdz-leak-game kdz-leak-game-planted kdz-gen-boxers kdz-gen-sparks kdz-gen-sounds" \
    run_build build-asan-game -DCMAKE_BUILD_TYPE=Debug -DKDZ_STRICT=ON -DKDZ_SANITIZE=ON -DKDZ_BENCH=OFF; then
  (cd build-asan-game && ctest -L leak --output-on-failure 2>&1) | tee build-asan-game.ctest.log
  count_ctest build-asan-game.ctest.log "sanitizer game"
else
  fail "the sanitizer game did not compile"
fi

# 4. Short fuzz runs of every reader of outside bytes.
if ls tests/fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  if CC=clang CXX=clang++ run_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKDZ_FUZZ=ON -DKDZ_UNIT_ONLY=ON \
      -DKDZ_TESTS=OFF -DKDZ_BENCH=OFF; then
    for target in build-fuzz/tests/fuzz/fuzz_*; do
      [ -x "$target" ] || continue
      name=$(basename "$target")
      corpus=$(mktemp -d)
      [ -d "tests/fuzz/corpus/$name" ] && cp -r "tests/fuzz/corpus/$name/." "$corpus/"
      if LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" "$target" -max_total_time="${FUZZ_SECONDS:-20}" -rss_limit_mb=2048 -timeout=10 "$corpus" \
          >"build-fuzz/$name.log" 2>&1; then
        echo "fuzz $name: ok ($(grep -oE '#[0-9]+' "build-fuzz/$name.log" | tail -n 1) runs)"
        passed=$((passed + 1))
      else
        tail -n 30 "build-fuzz/$name.log"
        fail "fuzz $name"
      fi
      rm -rf "$corpus"
    done
  else
    fail "the fuzz build did not compile"
  fi
fi

echo
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
