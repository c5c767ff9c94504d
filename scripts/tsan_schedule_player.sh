#!/usr/bin/env bash
# Builds the timetable engine's tests with ThreadSanitizer in their own build
# folder and runs the engine-thread tests there. Usage: tsan_schedule_player.sh [repeat]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-tsan"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_C_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target test_schedule_player
QT_QPA_PLATFORM=offscreen \
TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$root/tests/schedule_player/tsan.supp" \
  "$build/tests/test_schedule_player" --gtest_filter='EngineThread*' --gtest_repeat="${1:-3}"
