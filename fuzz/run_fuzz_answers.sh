#!/usr/bin/env bash
# Builds the Tickvault answer fuzz targets (JSON and MessagePack) with clang
# (libFuzzer, ASan, UBSan), seeds them with answers of every shape and the
# reproducers of past decoding faults, and runs each for a bounded time.
# An answer of under 1 KB must decode within a second and never ask for
# more than 64 MB at once.
# Usage: run_fuzz_answers.sh <source dir> <work dir> [seconds per target]
set -euo pipefail
src="$1"; work="$2"; secs="${3:-12}"
mkdir -p "$work"
qt_inc=$(pkg-config --cflags Qt6Core)
qt_lib=$(pkg-config --libs Qt6Core)
flags="-std=c++20 -gline-tables-only -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$src/src $qt_inc"
link_flags=""
if command -v mold >/dev/null; then link_flags="-fuse-ld=mold"; fi
readers=(src/bt_core/answer_tree.cpp src/bt_core/answer_rows.cpp src/bt_core/bar_record.cpp src/bt_core/exact_numbers.cpp src/bt_core/source_values.cpp
         src/bt_core/engine_clock.cpp src/Calendar/core/json_instances.cpp)
for t in tickvault_json tickvault_msgpack; do
  corpus="$work/corpus_$t"
  mkdir -p "$corpus"
  printf '%s' '[{"date":20250102093100,"open":10.0,"high":10.2,"low":9.9,"close":10.1,"volume":1200,"amount":12120.5}]' >"$corpus/objects"
  printf '%s' '{"rows":[[20250102,1,2,0.5,1.5,100,160]]}' >"$corpus/positional"
  printf '%s' '[["k1",{"Date":"20250102","CLOSE":"10.5"}]]' >"$corpus/pairs"
  printf '\x91\x82\xa4date\xce\x01\x34\x1a\x26\xa5close\xcb\x3f\xf8\x00\x00\x00\x00\x00\x00' >"$corpus/msgpack_row"
  printf '\xdd\x00\xff\xff\xff' >"$corpus/announced_array"
  { for i in $(seq 30); do printf '\x81'; done; printf '\x80\x01'; } >"$corpus/map_keys"
  printf '\x81\xa2\xff\xfe\x01' >"$corpus/invalid_utf8_key"
  exe="$work/fuzz_$t"
  if [ ! -x "$exe" ] || [ -n "$(find "$src/fuzz/fuzz_$t.cpp" "${readers[@]/#/$src/}" -newer "$exe" 2>/dev/null)" ]; then
    clang++ $flags $link_flags "$src/fuzz/fuzz_$t.cpp" "${readers[@]/#/$src/}" $qt_lib -o "$exe"
  fi
  "$exe" -max_total_time="$secs" -max_len=1024 -timeout=1 -malloc_limit_mb=64 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" -print_final_stats=0 "$corpus" >"$work/$t.log" 2>&1 || {
    tail -40 "$work/$t.log"; exit 1; }
  echo "$t: $(grep -Eo 'Done [0-9]+ runs' "$work/$t.log" || echo ran)"
done
