#!/usr/bin/env bash
# Builds the NTFS fuzz targets with clang (libFuzzer, ASan, UBSan), seeds them
# from an image made here with mkntfs, and runs each for a bounded time.
# Usage: run_fuzz.sh <source dir> <work dir> [seconds per target]
set -euo pipefail
src="$1"; work="$2"; secs="${3:-12}"
mkdir -p "$work"
qt_inc=$(pkg-config --cflags Qt6Core)
qt_lib=$(pkg-config --libs Qt6Core)
flags="-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$src/src $qt_inc"
shared=(src/Calendar/search_support/ntfs_bytes.cpp src/Calendar/search_support/ntfs_record_parser.cpp
        src/Calendar/search_support/usn_journal.cpp src/Calendar/search_support/path_policy.cpp
        src/platform/mount_table.cpp src/platform/ntfs_image.cpp src/platform/ntfs_volume_io.cpp)
# The shared readers compile as one unit: half the CPU of one unit each.
shared_unit="$work/ntfs_readers.cpp"
shared_obj="$work/ntfs_readers.o"
printf '#include "%s"\n' "${shared[@]/#/$src/}" >"$shared_unit.new"
if ! cmp -s "$shared_unit.new" "$shared_unit"; then mv "$shared_unit.new" "$shared_unit"; else rm "$shared_unit.new"; fi
stale=0
[ -f "$shared_obj" ] || stale=1
for s in "${shared[@]}"; do [ "$src/$s" -nt "$shared_obj" ] && stale=1; done
[ "$shared_unit" -nt "$shared_obj" ] && stale=1
if [ "$stale" = 1 ]; then
  clang++ $flags -fsanitize=fuzzer-no-link -c "$shared_unit" -o "$shared_obj"
fi
objs=("$shared_obj")
# Seeds: records of a fresh image, a run list, a journal buffer.
img="$work/seed.img"
rm -f "$img"; truncate -s 8M "$img"; mkntfs -F -Q -q "$img" >/dev/null 2>&1
mft_off=$(( $(od -An -t u8 -j 48 -N 8 "$img" | tr -d ' ') * 4096 ))
for t in record attributes runlist usn; do mkdir -p "$work/corpus_$t"; done
for i in 0 1 5 11; do
  dd if="$img" of="$work/corpus_record/rec$i" bs=1024 skip=$(( mft_off / 1024 + i )) count=1 status=none
  { printf '\x00'; cat "$work/corpus_record/rec$i"; } > "$work/corpus_attributes/rec$i"
done
printf '\x00\x10\x00\x00\x00\x00\x00\x00\x21\x10\x00\x01\x11\x08\x20\x00' > "$work/corpus_runlist/two_runs"
printf '\x00\x00\x00\x00\x00\x00\x00\x00\x48\x00\x00\x00\x02\x00\x00\x00%56s' "" > "$work/corpus_usn/one"
for t in record attributes runlist usn; do
  exe="$work/fuzz_ntfs_$t"
  [ "$t" = usn ] && exe="$work/fuzz_usn_buffer"
  main="$src/fuzz/$(basename "$exe").cpp"
  clang++ $flags "$main" "${objs[@]}" $qt_lib -o "$exe"
  "$exe" -max_total_time="$secs" -rss_limit_mb=1024 -artifact_prefix="$work/" -print_final_stats=0 "$work/corpus_$t" >"$work/$t.log" 2>&1 || {
    tail -40 "$work/$t.log"; exit 1; }
  echo "$t: $(grep -Eo 'Done [0-9]+ runs' "$work/$t.log" || echo ran)"
done
