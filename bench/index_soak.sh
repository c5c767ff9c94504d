#!/usr/bin/env bash
# The file index under a long churn at the size of a real disk: two file
# systems (ext4 images), the second mounted inside the first's root, both
# search roots, 4 million entries in all; another process creates, renames
# and deletes files across both at 500-1,000 changes a second while the page
# searches every few seconds (bench_index_soak says what it checks). The
# index lives on a third image of its own, so that the bytes its disk is
# sent can be told apart. Needs
# root (mount). Usage: bench/index_soak.sh [scratch folder] (default
# /var/tmp/brindle-soak); SOAK_SECONDS (default 1800), SOAK_OUTER and
# SOAK_INNER (files on each disk), SOAK_LOW/SOAK_HIGH (changes a second),
# SOAK_IDLE (seconds of the idle spell at the end, default 30), SOAK_FOLDERS
# (the folders the files of each disk are spread over, default 2000).
# SOAK_KEEP=1 keeps the images and their trees for the next run, which then
# makes them only when they are not there yet.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../build}
scratch=${1:-/var/tmp/brindle-soak}
outer_files=${SOAK_OUTER:-2200000}
inner_files=${SOAK_INNER:-1800000}
folders=${SOAK_FOLDERS:-2000}
keep=${SOAK_KEEP:-0}
py=/usr/bin/python3

cmake --build "$build" --target bench_index_soak >/dev/null
mkdir -p "$scratch/outer"
# A disk another process still holds is detached all the same (lazily: it
# goes once let go), so that the next run never mounts over it.
detach() {
    mountpoint -q "$1" || return 0
    umount "$1" 2>/dev/null && return 0
    echo "index_soak: $1 is still in use; detached, it goes once let go" >&2
    umount -l "$1" 2>/dev/null || true
}
cleanup() {
    detach "$scratch/index"
    detach "$scratch/outer/inner"
    detach "$scratch/outer"
    rm -f "$scratch/index.img"
    [ "$keep" = 1 ] || rm -f "$scratch/outer.img" "$scratch/inner.img" "$scratch/made"
}
trap cleanup EXIT
if [ "$keep" != 1 ] || [ "$(cat "$scratch/made" 2>/dev/null)" != "$outer_files $inner_files $folders" ]; then
    rm -f "$scratch/made"
    for disk in outer inner; do
        files=$outer_files
        [ $disk = inner ] && files=$inner_files
        rm -f "$scratch/$disk.img"
        truncate -s 6G "$scratch/$disk.img"
        # Room for every file, the folders and what the churn adds.
        mkfs.ext4 -q -F -N $((files + files / 10 + 100000)) "$scratch/$disk.img"
    done
    fresh=1
fi
rm -f "$scratch/index.img"
truncate -s 4G "$scratch/index.img"
mkfs.ext4 -q -F "$scratch/index.img"
mkdir -p "$scratch/index"
mount -o loop "$scratch/index.img" "$scratch/index"
mount -o loop "$scratch/outer.img" "$scratch/outer"
mkdir -p "$scratch/outer/inner"
mount -o loop "$scratch/inner.img" "$scratch/outer/inner"
if [ "${fresh:-0}" = 1 ]; then
    echo "making $outer_files + $inner_files files"
    $py "$here/tools/index_soak_tree.py" "$scratch/outer" "$outer_files" "$folders"
    $py "$here/tools/index_soak_tree.py" "$scratch/outer/inner" "$inner_files" "$folders"
    sync
    echo "$outer_files $inner_files $folders" >"$scratch/made"
fi
BENCH_SOAK_ROOTS="$scratch/outer:$scratch/outer/inner" \
BENCH_SOAK_DATA="$scratch/index" \
BENCH_SOAK_SECONDS=${SOAK_SECONDS:-1800} \
BENCH_SOAK_IDLE_SECONDS=${SOAK_IDLE:-30} \
BENCH_SOAK_CHURN="exec $py $here/tools/index_soak_churn.py ${SOAK_LOW:-500} ${SOAK_HIGH:-1000} 997 $scratch/outer $scratch/outer/inner" \
QT_QPA_PLATFORM=offscreen "$build/bench/bench_index_soak"
