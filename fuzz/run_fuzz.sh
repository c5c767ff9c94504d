#!/usr/bin/env bash
# Builds the NTFS fuzz targets with clang (libFuzzer, ASan, UBSan), seeds them
# from an image made here with mkntfs, and runs each for a bounded time.
# Usage: run_fuzz.sh <source dir> <work dir> [seconds per target]
set -euo pipefail
src="$1"; work="$2"; secs="${3:-12}"
mkdir -p "$work"
qt_inc=$(pkg-config --cflags Qt6Core)
qt_lib=$(pkg-config --libs Qt6Core)
# Line tables are all a sanitizer report needs to name the file and line.
flags="-std=c++20 -gline-tables-only -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$src/src $qt_inc"
shared=(src/Calendar/search_support/ntfs_bytes.cpp src/Calendar/search_support/ntfs_record_parser.cpp
        src/Calendar/search_support/usn_journal.cpp src/Calendar/search_support/path_policy.cpp
        src/platform/mount_table.cpp src/platform/ntfs_image.cpp src/platform/ntfs_image_extensions.cpp
        src/platform/ntfs_volume_io.cpp)
# mold links the sanitizer runtimes in a tenth of GNU ld's time.
link_flags=""
if command -v mold >/dev/null; then link_flags="-fuse-ld=mold"; fi
targets=(ntfs_record ntfs_attributes ntfs_runlist usn_buffer)
# The shared readers and the four targets' bodies compile as one unit, each
# body under a name of its own: half the CPU of one unit each. Each target's
# program is then a one-line entry point that calls its body.
shared_unit="$work/ntfs_readers.cpp"
shared_obj="$work/ntfs_readers.o"
{
  printf '#include "%s"\n' "${shared[@]/#/$src/}"
  for t in "${targets[@]}"; do
    printf '#define LLVMFuzzerTestOneInput brindle_fuzz_%s\n#include "%s"\n#undef LLVMFuzzerTestOneInput\n' \
      "$t" "$src/fuzz/fuzz_$t.cpp"
  done
} >"$shared_unit.new"
if ! cmp -s "$shared_unit.new" "$shared_unit"; then mv "$shared_unit.new" "$shared_unit"; else rm "$shared_unit.new"; fi
stale=0
[ -f "$shared_obj" ] || stale=1
for s in "${shared[@]}" "${targets[@]/#/fuzz/fuzz_}"; do
  case "$s" in fuzz/*) s="$s.cpp" ;; esac
  [ "$src/$s" -nt "$shared_obj" ] && stale=1
done
[ "$shared_unit" -nt "$shared_obj" ] && stale=1
if [ "$stale" = 1 ]; then
  clang++ $flags -fsanitize=fuzzer-no-link -c "$shared_unit" -o "$shared_obj"
fi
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
for t in "${targets[@]}"; do
  exe="$work/fuzz_$t"
  entry="$work/entry_$t.cpp"
  printf '%s\n' '#include <cstddef>' \
    "extern \"C\" int brindle_fuzz_$t(const unsigned char* data, std::size_t size);" \
    'extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)' \
    "{ return brindle_fuzz_$t(data, size); }" >"$entry"
  clang++ $flags $link_flags "$entry" "$shared_obj" $qt_lib -o "$exe"
  corpus="$work/corpus_${t#ntfs_}"
  [ "$t" = usn_buffer ] && corpus="$work/corpus_usn"
  "$exe" -max_total_time="$secs" -rss_limit_mb=1024 -artifact_prefix="$work/" -print_final_stats=0 "$corpus" >"$work/$t.log" 2>&1 || {
    tail -40 "$work/$t.log"; exit 1; }
  echo "$t: $(grep -Eo 'Done [0-9]+ runs' "$work/$t.log" || echo ran)"
done
