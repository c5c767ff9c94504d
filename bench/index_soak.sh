#!/usr/bin/env bash
# The file index under a long churn at the size of a real disk: two file
# systems (ext4 images), the second mounted inside the first's root, both
# search roots, 2.1 million entries in all; another process creates, renames
# and deletes files across both at 100-1,000 changes a second while the page
# searches every few seconds (bench_index_soak says what it checks). Needs
# root (mount). Usage: bench/index_soak.sh [scratch folder] (default
# /var/tmp/brindle-soak); SOAK_SECONDS (default 1800), SOAK_OUTER and
# SOAK_INNER (files on each disk), SOAK_LOW/SOAK_HIGH (changes a second).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../build}
scratch=${1:-/var/tmp/brindle-soak}
outer_files=${SOAK_OUTER:-1200000}
inner_files=${SOAK_INNER:-900000}
py=/usr/bin/python3

cmake --build "$build" --target bench_index_soak >/dev/null
mkdir -p "$scratch/outer"
cleanup() {
    umount "$scratch/outer/inner" 2>/dev/null || true
    umount "$scratch/outer" 2>/dev/null || true
    rm -f "$scratch/outer.img" "$scratch/inner.img"
}
trap cleanup EXIT
for disk in outer inner; do
    truncate -s 6G "$scratch/$disk.img"
    mkfs.ext4 -q -F -N 2000000 "$scratch/$disk.img"
done
mount -o loop "$scratch/outer.img" "$scratch/outer"
mkdir -p "$scratch/outer/inner"
mount -o loop "$scratch/inner.img" "$scratch/outer/inner"
echo "making $outer_files + $inner_files files"
$py "$here/tools/index_soak_tree.py" "$scratch/outer" "$outer_files" 2000
$py "$here/tools/index_soak_tree.py" "$scratch/outer/inner" "$inner_files" 2000
sync
BENCH_SOAK_ROOTS="$scratch/outer:$scratch/outer/inner" \
BENCH_SOAK_SECONDS=${SOAK_SECONDS:-1800} \
BENCH_SOAK_CHURN="exec $py $here/tools/index_soak_churn.py ${SOAK_LOW:-100} ${SOAK_HIGH:-1000} 997 $scratch/outer $scratch/outer/inner" \
QT_QPA_PLATFORM=offscreen "$build/bench/bench_index_soak"
