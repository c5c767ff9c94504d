#!/usr/bin/env bash
# Brings a build started by `nice -n 19 ninja ...` back to normal priority:
# ninja and every process under it (the compiles it runs). Where the user may
# not lower a priority, the build is stopped instead (ninja stops its
# compiles) and the caller's next ninja finishes it. The build stays in the
# caller's session: a session of its own would be a scheduling group of its
# own, which takes its share of the cores whatever its priority.
#
#   scripts/unnice-build.sh <pid of the build>
build=$1

# The process and everything under it.
tree() {
  local pid
  for pid in "$@"; do
    echo "$pid"
    # shellcheck disable=SC2046 # one pid per word
    tree $(pgrep -P "$pid")
  done
}

# The second pass takes the compiles ninja started during the first. A
# compile that ends between the listing and the renice is no failure; ninja
# itself refusing is.
for pass in 1 2; do
  kill -0 "$build" 2>/dev/null || exit 0
  if ! renice -n 0 -p "$build" >/dev/null 2>&1; then
    kill "$build" 2>/dev/null
    exit 0
  fi
  # shellcheck disable=SC2046 # one pid per word
  renice -n 0 -p $(tree $(pgrep -P "$build")) >/dev/null 2>&1 || true
done
