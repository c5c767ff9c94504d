#!/usr/bin/env bash
# Brings a build started by `setsid nice -n 19 ninja ...` back to normal
# priority: ninja and every compile it runs (each in a process group of its
# own, all in the build's session). Where the user may not lower a priority,
# the build is stopped instead (ninja stops its compiles) and the caller's
# next ninja finishes it.
#
#   scripts/unnice-build.sh <pid of the build, which is its session id>
sid=$1
# The second pass takes the compiles ninja started during the first.
for pass in 1 2; do
  pids=$(pgrep -s "$sid") || exit 0
  # shellcheck disable=SC2086 # one pid per word
  renice -n 0 -p $pids >/dev/null 2>&1 || {
    kill "$sid" 2>/dev/null
    exit 0
  }
done
