#!/usr/bin/env bash
# Measures what CI pays: clones the current commit into a temporary folder
# and runs the steps of `make test` in its order, cold (with an empty
# compiler cache of its own): the lint's layout check, the build and the
# whole test suite, then the same for the sanitizer build, and the lint's
# parse checks beside the sanitizer build's tests; prints wall time and CPU
# seconds (user + system) for each step. As in `make test`, the sanitizer
# build compiles and the parse checks run beside the normal tests, once the
# normal build is done, each at a low priority (nice 10); what is left of
# the sanitizer build when the normal tests end goes on at normal priority,
# and what is left of the checks once the sanitizer build's tests end. A
# lint finding or a failed test is printed and the steps go on, so that such
# a commit can still be measured (the script then exits 1).
#
#   scripts/build-cost.sh              # JOBS = number of cores
#   JOBS=2 scripts/build-cost.sh       # what a 2-core CI machine would see
#   KEEP=1 scripts/build-cost.sh       # keep the clone (build/.ninja_log)
#   COMMIT=<rev> scripts/build-cost.sh # measure another commit
#   REPO=<path>                        # of another clone (default: this one)
#   SANITIZE=0 scripts/build-cost.sh   # the normal build, its tests and the lint only
#
# CPU seconds count every child process (compiler, linker, tests), so the
# figure hardly depends on how busy the machine is; wall time does.
set -euo pipefail

repo=${REPO:-$(cd "$(dirname "$0")/.." && pwd)}
JOBS=${JOBS:-$(nproc)}
COMMIT=$(git -C "$repo" rev-parse "${COMMIT:-HEAD}")
work=$(mktemp -d "${TMPDIR:-/tmp}/build-cost.XXXXXX")
san_build=
checks=
cleanup() {
  # ninja stops the compiles it started; the lint stops its ninja.
  if [ -n "$san_build" ] && [ -f "$work/san-build.pid" ]; then kill "$(cat "$work/san-build.pid")" 2>/dev/null || true; fi
  if [ -n "$checks" ] && [ -f "$work/lint.pid" ]; then kill "$(cat "$work/lint.pid")" 2>/dev/null || true; fi
  if [ "${KEEP:-0}" != 1 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

git clone -q --no-checkout "$repo" "$work/src"
git -C "$work/src" checkout -q "$COMMIT"
cd "$work/src"

# The cache starts empty, as on a machine that never built the project: every
# compile misses and pays what a miss costs on top of the compile.
export CCACHE_DIR="$work/ccache"
unset CCACHE_DISABLE

# Runs one step and prints its wall time and the CPU time of its children.
step() {
  local label=$1
  shift
  local t0 t1 out
  t0=$(date +%s.%N)
  out=$(mktemp)
  /usr/bin/time -f '%U %S' -o "$out" "$@"
  t1=$(date +%s.%N)
  read -r user sys <"$out"
  rm -f "$out"
  printf '%-10s wall %8.1f s   cpu %8.1f s (user %8.1f  sys %7.1f)\n' \
    "$label" "$(echo "$t1 - $t0" | bc)" "$(echo "$user + $sys" | bc)" "$user" "$sys" \
    | tee -a "$work/summary"
}

echo "commit $COMMIT, JOBS=$JOBS, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
bash scripts/setup.sh >/dev/null 2>&1 || echo "warning: scripts/setup.sh failed"
step configure bash -c "cmake --preset normal -B build >'$work/configure.log' 2>&1 || { tail -40 '$work/configure.log'; exit 1; }"
step lint-fmt bash -c "bash scripts/lint.sh format >'$work/lint.log' 2>&1 || { echo 'lint: the layout has findings:'; head -20 '$work/lint.log'; touch '$work/tests-failed'; }"
if [ "${SANITIZE:-1}" = 1 ]; then
  # As make test does: the sanitizer build compiles and the parse checks run
  # beside the normal tests at a low priority. Their lines give their own
  # CPU and the wall time each adds after the tests it runs beside.
  step san-conf bash -c "cmake --preset sanitize -B build-sanitize >'$work/configure-sanitize.log' 2>&1 || { tail -40 '$work/configure-sanitize.log'; exit 1; }"
  step lint-prep bash -c "cmake --build build -j $JOBS --target brindle_lint_prepare >'$work/lint-prepare.log' 2>&1 || { tail -40 '$work/lint-prepare.log'; exit 1; }"
fi
step build bash -c "cmake --build build -j $JOBS >'$work/build.log' 2>&1 || { tail -40 '$work/build.log'; exit 1; }"
if [ "${SANITIZE:-1}" = 1 ]; then
  san_t0=$(date +%s.%N)
  /usr/bin/time -f '%U %S' -o "$work/san-build.time" \
    nice -n 10 bash -c "echo \$\$ >'$work/san-build.pid'; exec ninja -C build-sanitize -j $JOBS" \
    >"$work/build-sanitize.log" 2>&1 &
  san_build=$!
  /usr/bin/time -f '%U %S' -o "$work/lint.time" \
    nice -n 10 bash -c "echo \$\$ >'$work/lint.pid'; exec bash scripts/lint.sh parse build $JOBS" \
    >"$work/lint-parse.log" 2>&1 &
  checks=$!
fi
step test bash -c "cd build && ctest -j $JOBS --timeout 600 --output-on-failure >'$work/ctest.log' 2>&1 || { tail -40 '$work/ctest.log'; touch '$work/tests-failed'; }"
tests_end=$(date +%s.%N)
tail -3 "$work/ctest.log" | head -1
if [ "${SANITIZE:-1}" = 1 ]; then
  bash scripts/unnice-build.sh "$(cat "$work/san-build.pid")"
  wait "$san_build" || true
  san_build=
  # Where the build could not be reniced it was stopped: this finishes it.
  ninja -C build-sanitize -j "$JOBS" >>"$work/build-sanitize.log" 2>&1 || { tail -40 "$work/build-sanitize.log"; exit 1; }
  san_t1=$(date +%s.%N)
  read -r user sys <"$work/san-build.time"
  after=$(echo "$san_t1 - $tests_end" | bc)
  if [ "$(echo "$after < 0" | bc)" = 1 ]; then after=0; fi
  printf '%-10s wall %8.1f s   cpu %8.1f s (user %8.1f  sys %7.1f)  %.1f s in all, from the end of the normal build\n' \
    san-build "$after" "$(echo "$user + $sys" | bc)" "$user" "$sys" "$(echo "$san_t1 - $san_t0" | bc)" \
    | tee -a "$work/summary"
  step san-test bash -c "cd build-sanitize && ctest -j $JOBS --timeout 1200 --output-on-failure >'$work/ctest-sanitize.log' 2>&1 || { tail -40 '$work/ctest-sanitize.log'; touch '$work/tests-failed'; }"
  san_tests_end=$(date +%s.%N)
  tail -3 "$work/ctest-sanitize.log" | head -1
  bash scripts/unnice-build.sh "$(cat "$work/lint.pid")"
  status=0
  wait "$checks" || status=$?
  checks=
  # The last line: GNU time puts the status of a failed command first.
  read -r user sys < <(tail -1 "$work/lint.time")
  # Where the checks could not be reniced they were stopped: this finishes
  # them, from what the first run checked.
  if [ "$status" -gt 128 ]; then
    t0=$(date +%s.%N)
    /usr/bin/time -f '%U %S' -o "$work/lint.time" bash scripts/lint.sh parse build "$JOBS" >"$work/lint-parse.log" 2>&1 || status=$?
    read -r user2 sys2 < <(tail -1 "$work/lint.time")
    user=$(echo "$user + $user2" | bc)
    sys=$(echo "$sys + $sys2" | bc)
  fi
  lint_t1=$(date +%s.%N)
  printf '%-10s wall %8.1f s   cpu %8.1f s (user %8.1f  sys %7.1f)  the parse checks, after the sanitizer tests\n' \
    lint "$(echo "$lint_t1 - $san_tests_end" | bc)" "$(echo "$user + $sys" | bc)" "$user" "$sys" | tee -a "$work/summary"
  if [ "$status" != 0 ]; then
    echo 'lint: the parse checks have findings:'
    tail -20 "$work/lint-parse.log"
    touch "$work/tests-failed"
  fi
  tail -1 "$work/lint-parse.log"
else
  step lint-prep bash -c "cmake --build build -j $JOBS --target brindle_lint_prepare >'$work/lint-prepare.log' 2>&1 || { tail -40 '$work/lint-prepare.log'; exit 1; }"
  step lint bash -c "bash scripts/lint.sh parse build $JOBS >'$work/lint-parse.log' 2>&1 || { echo 'lint: the parse checks have findings:'; tail -20 '$work/lint-parse.log'; touch '$work/tests-failed'; }"
  tail -1 "$work/lint-parse.log"
fi
# ctest entries may be single tests or whole suites: count the gtest tests.
gtests=0
for exe in build/tests/test_*; do
  if [ -f "$exe" ] && [ -x "$exe" ]; then
    n=$(QT_QPA_PLATFORM=offscreen "$exe" --gtest_list_tests 2>/dev/null | grep -c '^  ' || true)
    gtests=$((gtests + n))
  fi
done
echo "gtest tests in the test executables: $gtests"
awk '{ w += $3; c += $6 } END { printf "total      wall %8.1f s   cpu %8.1f s\n", w, c }' "$work/summary"
lines=$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' | xargs cat | wc -l)
echo "lines of C++ (src, tests, bench): $lines"
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "${KEEP:-0}" = 1 ]; then echo "kept in $work/src"; fi
if [ -f "$work/tests-failed" ]; then
  echo "a check or a test failed: the figures above still count it"
  exit 1
fi
