#!/usr/bin/env bash
# bench_index_upkeep on a machine with many mounts, as one with containers or
# snaps has: the same run in a mount namespace of its own with MOUNTS
# (default 300) more tmpfs mounts, none inside the trees. The monitor's CPU
# should stay as it is with the host's few mounts (run bench_index_upkeep
# beside it for those). Needs root (unshare, mount).
# Usage: bench/index_upkeep_many_mounts.sh [bench_index_upkeep's arguments]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../build}
mounts=${MOUNTS:-300}
cmake --build "$build" --target bench_index_upkeep >/dev/null
points=$(mktemp -d /tmp/brindle-mounts-XXXXXX)
trap 'rmdir "$points"/* "$points" 2>/dev/null || true' EXIT
# The mounts live and die with the namespace; the folders stay behind only
# until the trap.
unshare -m --propagation private bash -c '
    points=$1; mounts=$2; shift 2
    for i in $(seq 1 "$mounts"); do mkdir -p "$points/$i"; mount -t tmpfs none "$points/$i"; done
    echo "mounts in the table: $(wc -l < /proc/self/mountinfo)"
    exec "$@"' _ "$points" "$mounts" "$build/bench/bench_index_upkeep" "$@"
