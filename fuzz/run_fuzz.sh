#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan), seeds them and
# runs each for a bounded time.
# Usage: run_fuzz.sh <source dir> <work dir> [seconds per target] [group]
# Without a group every group runs. A group is a set of targets that read the
# same sources: the sources and the targets' bodies compile as one unit (half
# the CPU of one unit each), each body under a name of its own, and each
# target's program is a one-line entry point that calls its body. Groups that
# read mostly the same sources share one unit (the data files' readers: the
# JSON layer is most of each), which the first of them to start compiles and
# the others wait for. A new group is one block below (`group_<name>`, calling
# fuzz_group and fuzz_run), its name in `groups` at the end and in the list of
# fuzz tests in tests/CMakeLists.txt (one test per group).
set -euo pipefail
src="$1"; work="$2"; secs="${3:-12}"; only="${4:-}"
mkdir -p "$work"
# Line tables are all a sanitizer report needs to name the file and line; the
# table of each unit's address ranges lets a logged failure's stack trace be
# named without reading every unit's lines (CMakeLists.txt says more).
base_flags="-std=c++20 -gline-tables-only -gdwarf-aranges -O1 -fPIC -ffunction-sections -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$src/src"
# lld links the sanitizer runtimes in a tenth of GNU ld's time, and drops the
# sections no target reaches with the references they make (mold reports
# those): a source whose export half needs the cloud modules still links for
# its import.
link_flags="-fuse-ld=lld -Wl,--gc-sections"

# Sources that several groups read and that are dear to compile (the JSON
# templates instantiated once for the whole program): compiled once into an
# object of their own, which each group naming them links. The groups run in
# parallel, so the first one compiles it and the others wait on its lock.
common_sources=(src/Calendar/core/json_instances.cpp)

# common_object <source> <flags>: prints the object's path, compiled first when
# it is missing or any file of the source tree is newer.
common_object() {
  local s="$1" flags="$2"
  local obj; obj="$work/common/$(basename "${s%.cpp}").o"
  mkdir -p "$work/common"
  (
    flock 9
    if [ ! -f "$obj" ] || [ -n "$(find "$src/src" -newer "$obj" \( -name '*.cpp' -o -name '*.h' \) -print -quit)" ]; then
      clang++ $flags -fsanitize=fuzzer-no-link -c "$src/$s" -o "$obj.new"
      mv "$obj.new" "$obj"
    fi
  ) 9>"$obj.lock" >&2
  echo "$obj"
}

# fuzz_group <unit> <pkg-config modules> <shared sources...> -- <targets...>
# Compiles the unit when a source is newer than its object and links
# fuzz_<target> for each target (fuzz/fuzz_<target>.cpp) into the work folder.
# Groups that share a unit run this one at a time: the first compiles and
# links, the others find both done.
fuzz_group() {
  (
    flock 8
    fuzz_unit "$@"
  ) 8>"$work/$1.lock"
}

fuzz_unit() {
  local group="$1" modules="$2"; shift 2
  local shared=() targets=()
  while [ "$1" != -- ]; do shared+=("$1"); shift; done; shift
  targets=("$@")
  local flags="$base_flags -I$work/moc $(pkg-config --cflags $modules)"
  local libs; libs=$(pkg-config --libs $modules)
  local own=() common=() s c
  for s in "${shared[@]}"; do
    for c in "${common_sources[@]}"; do
      if [ "$s" = "$c" ]; then common+=("$(common_object "$s" "$flags")"); continue 2; fi
    done
    own+=("$s")
  done
  local unit="$work/$group.cpp" obj="$work/$group.o"
  # A source that includes its class's moc output gets it made from the
  # header beside it, as AUTOMOC does in the CMake build.
  mkdir -p "$work/moc"
  local s moc
  for s in "${shared[@]}"; do
    moc=$(sed -n 's/^#include "\(moc_.*\)\.cpp"$/\1/p' "$src/$s")
    [ -n "$moc" ] || continue
    [ "$work/moc/$moc.cpp" -nt "$src/${s%.cpp}.h" ] || \
      /usr/lib/qt6/libexec/moc "$src/${s%.cpp}.h" -o "$work/moc/$moc.cpp"
  done
  {
    printf '#include "%s"\n' "${own[@]/#/$src/}"
    for t in "${targets[@]}"; do
      printf '#define LLVMFuzzerTestOneInput brindle_fuzz_%s\n#include "%s"\n#undef LLVMFuzzerTestOneInput\n' \
        "$t" "$src/fuzz/fuzz_$t.cpp"
    done
  } >"$unit.new"
  if ! cmp -s "$unit.new" "$unit"; then mv "$unit.new" "$unit"; else rm "$unit.new"; fi
  local stale=0
  [ -f "$obj" ] && [ ! "$unit" -nt "$obj" ] || stale=1
  # Headers count too: a unit is stale when any file of the source tree it
  # reads from is newer than its object.
  if [ "$stale" = 0 ] && [ -n "$(find "$src/src" "$src/fuzz" -newer "$obj" \( -name '*.cpp' -o -name '*.h' \) -print -quit)" ]; then
    stale=1
  fi
  if [ "$stale" = 1 ]; then
    clang++ $flags -fsanitize=fuzzer-no-link -c "$unit" -o "$obj"
  fi
  # A program newer than its unit and the shared objects is left alone: a
  # group sharing the unit may be running it.
  for t in "${targets[@]}"; do
    local entry="$work/entry_$t.cpp" program="$work/fuzz_$t" o newer=0
    for o in "$obj" ${common[@]+"${common[@]}"}; do [ "$program" -nt "$o" ] || newer=1; done
    [ "$newer" = 1 ] || continue
    printf '%s\n' '#include <cstddef>' \
      "extern \"C\" int brindle_fuzz_$t(const unsigned char* data, std::size_t size);" \
      'extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)' \
      "{ return brindle_fuzz_$t(data, size); }" >"$entry"
    clang++ $flags $link_flags "$entry" "$obj" ${common[@]+"${common[@]}"} $libs -o "$program"
  done
}

# fuzz_run <target> <corpus folders...>: new inputs go to the first folder
# (in the work folder), the others are read only (the seeds in fuzz/seeds).
# A group that bounds each input more tightly sets `limits`, an array of
# libFuzzer options local to it; they come after the defaults, so they win.
fuzz_run() {
  local t="$1"; shift
  mkdir -p "$1"
  "$work/fuzz_$t" -max_total_time="$secs" -rss_limit_mb=1024 -timeout=10 -artifact_prefix="$work/$t-" \
    -print_final_stats=0 ${limits[@]+"${limits[@]}"} "$@" >"$work/$t.log" 2>&1 || {
    tail -60 "$work/$t.log"; exit 1; }
  echo "$t: $(grep -Eo 'Done [0-9]+ runs' "$work/$t.log" || echo ran)"
}

# fuzz_seeded <target>: a run from the target's seeds in fuzz/seeds/<target>.
fuzz_seeded() {
  fuzz_run "$1" "$work/corpus_$1" "$src/fuzz/seeds/$1"
}

# ---- NTFS readers: seeds from an image made here with mkntfs ----
group_ntfs() {
  fuzz_group ntfs_readers Qt6Core \
    src/Calendar/search_support/ntfs_bytes.cpp src/Calendar/search_support/ntfs_record_parser.cpp \
    src/Calendar/search_support/usn_journal.cpp src/Calendar/search_support/path_policy.cpp \
    src/platform/mount_table.cpp src/platform/ntfs_image.cpp src/platform/ntfs_image_extensions.cpp src/platform/ntfs_volume_io.cpp \
    -- ntfs_record ntfs_attributes ntfs_runlist usn_buffer
  # Seeds: records of a fresh image, a run list, a journal buffer.
  local img="$work/seed.img"
  rm -f "$img"; truncate -s 8M "$img"; mkntfs -F -Q -q "$img" >/dev/null 2>&1
  local mft_off=$(( $(od -An -t u8 -j 48 -N 8 "$img" | tr -d ' ') * 4096 ))
  for t in record attributes runlist usn; do mkdir -p "$work/corpus_$t"; done
  for i in 0 1 5 11; do
    dd if="$img" of="$work/corpus_record/rec$i" bs=1024 skip=$(( mft_off / 1024 + i )) count=1 status=none
    { printf '\x00'; cat "$work/corpus_record/rec$i"; } > "$work/corpus_attributes/rec$i"
  done
  printf '\x00\x10\x00\x00\x00\x00\x00\x00\x21\x10\x00\x01\x11\x08\x20\x00' > "$work/corpus_runlist/two_runs"
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x48\x00\x00\x00\x02\x00\x00\x00%56s' "" > "$work/corpus_usn/one"
  fuzz_run ntfs_record "$work/corpus_record"
  fuzz_run ntfs_attributes "$work/corpus_attributes"
  fuzz_run ntfs_runlist "$work/corpus_runlist"
  fuzz_run usn_buffer "$work/corpus_usn"
}

# ---- market data replies: quotes, intraday, K-lines, GB18030 text ----
group_market() {
  fuzz_group market_replies Qt6Core \
    src/Calendar/core/json_instances.cpp src/Calendar/core/json_depth.cpp \
    src/net_ssl/http/gb18030_text.cpp src/Calendar/marketdata/market_json.cpp \
    src/Calendar/marketdata/market_keys.cpp src/Calendar/marketdata/market_number.cpp \
    src/Calendar/marketdata/quote_parsers.cpp src/Calendar/marketdata/intraday_parsers.cpp \
    src/Calendar/marketdata/kline_parsers.cpp \
    -- market_replies
  fuzz_seeded market_replies
}

# ---- the data files' readers: holiday and cloud replies, workbook imports
# (notepad, timetable, file management), the JSON files each page reads from
# the data folder; one unit for the three groups ----
data_files_unit() {
  fuzz_group data_files "Qt6Core Qt6Gui Qt6Widgets minizip xlsxwriter libdw" \
    src/Calendar/core/json_instances.cpp src/Calendar/core/json_depth.cpp src/Calendar/core/json_values.cpp \
    src/Calendar/core/json_io.cpp src/Calendar/core/atomic_file.cpp src/Calendar/core/deferred_writes.cpp src/Calendar/core/exit_save_hold.cpp \
    src/Calendar/core/crash_log.cpp src/Calendar/core/data_paths.cpp src/platform/native_stack.cpp \
    src/holiday_sources/holiday_reply_parsers.cpp \
    src/cloud_api/cloud_action_reply.cpp src/cloud_api/cloud_error.cpp \
    src/brindle_cloud/message_board_view.cpp \
    src/xlsx/xlsx_zip_archive.cpp src/xlsx/xlsx_package_parts.cpp \
    src/xlsx/xlsx_number_format.cpp src/xlsx/xlsx_sheet_parser.cpp src/xlsx/xlsx_value_text.cpp \
    src/xlsx/xlsx_reader.cpp src/xlsx/xlsx_writer.cpp \
    src/notepad/note_record.cpp src/notepad/notes_workbook.cpp \
    src/schedule_mode/decimal_text.cpp src/schedule_mode/schedule_constants.cpp src/schedule_mode/schedule_file.cpp \
    src/schedule_mode/schedule_workbook.cpp src/schedule_mode/schedule_store.cpp \
    src/file_extract/fm_table_model.cpp src/file_extract/fm_grid_workbook.cpp \
    src/Calendar/core/set_aside_listener.cpp src/Calendar/core/unreadable_file_guard.cpp \
    src/Calendar/core/record_list_file.cpp src/Calendar/core/data_saves.cpp src/Calendar/core/record_ids.cpp \
    src/Calendar/core/settings_file_read.cpp src/Calendar/core/config.cpp src/Calendar/core/skins.cpp src/Calendar/core/style_values.cpp \
    src/Calendar/core/window_config.cpp src/Calendar/core/task_manager.cpp src/Calendar/core/reminder_manager.cpp \
    src/Calendar/core/custom_festival_manager.cpp src/Calendar/core/repeat_rule.cpp src/Calendar/core/repeat_dates.cpp \
    src/Calendar/core/festival_record_fields.cpp src/Calendar/core/date_text.cpp src/Calendar/core/console_diagnostic.cpp \
    src/Calendar/core/lunar_calendar.cpp src/Calendar/core/lunar_day_texts.cpp \
    src/Calendar/search_support/path_policy.cpp src/platform/mount_table.cpp \
    src/Calendar/filesearch/search_settings.cpp src/Calendar/filesearch/search_folder_lists.cpp \
    src/holiday_sources/holiday_settings_file.cpp src/holiday_sources/holiday_choices.cpp \
    src/market/market_page_files.cpp \
    -- holiday_replies cloud_replies xlsx_import settings_files
}

group_replies() {
  data_files_unit
  fuzz_seeded holiday_replies
  fuzz_seeded cloud_replies
}

group_xlsx() {
  data_files_unit
  fuzz_seeded xlsx_import
}

group_settings() {
  data_files_unit
  fuzz_seeded settings_files
}

# ---- the calculator: expressions and key presses ----
group_calculator() {
  fuzz_group calculator "Qt6Core gmpxx gmp" \
    src/caculator/calc_tokenizer.cpp src/caculator/calc_parser.cpp src/caculator/calc_value.cpp \
    src/caculator/calc_functions.cpp src/caculator/calc_result_text.cpp src/caculator/calc_evaluate.cpp \
    src/caculator/calculator_session.cpp \
    -- calculator
  fuzz_seeded calculator
}

# ---- the spreadsheet grid's formula language: parser and evaluator ----
group_sheet() {
  fuzz_group sheet_formula Qt6Core \
    src/file_extract/sheet_arithmetic.cpp src/file_extract/sheet_formula_evaluator.cpp \
    src/file_extract/sheet_formula_functions.cpp src/file_extract/sheet_formula_parser.cpp \
    src/file_extract/sheet_pass_budget.cpp src/file_extract/sheet_text.cpp src/file_extract/sheet_value.cpp \
    -- sheet_formula
  fuzz_seeded sheet_formula
}

# ---- answers of the data server and the three online K-line sources ----
group_answers() {
  fuzz_group bar_answers Qt6Core \
    src/Calendar/core/json_instances.cpp src/Calendar/core/json_depth.cpp \
    src/bt_core/answer_tree.cpp src/bt_core/answer_rows.cpp src/bt_core/source_values.cpp \
    src/bt_core/engine_clock.cpp src/bt_core/stock_codes.cpp src/bt_core/bar_record.cpp src/bt_core/exact_numbers.cpp \
    src/bt_core/browser_http.cpp src/net_ssl/http/gb18030_text.cpp \
    src/bt_core/eastmoney_source.cpp src/bt_core/tencent_source.cpp src/bt_core/ths_source.cpp \
    -- tickvault_json tickvault_msgpack eastmoney_kline tencent_kline ths_kline
  # An answer of under 1 KB decodes within a second and never asks for more
  # than 64 MB at once.
  local limits=(-max_len=1024 -timeout=1 -malloc_limit_mb=64)
  local t
  for t in tickvault_json tickvault_msgpack eastmoney_kline tencent_kline ths_kline; do fuzz_seeded "$t"; done
}

groups=(ntfs market replies calculator xlsx settings sheet answers)
for g in "${groups[@]}"; do
  if [ -z "$only" ] || [ "$only" = "$g" ]; then "group_$g"; fi
done
