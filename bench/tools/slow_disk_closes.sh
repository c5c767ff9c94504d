#!/usr/bin/env bash
# Closes the real program on a slow disk moments after a change and counts
# the changes lost. Each run starts the program on a fresh data folder with
# slow_sync_shim.so preloaded (every flush and rename takes SLOW_SYNC_MS,
# default 800), makes one change, waits 0-600 ms, then sends SIGTERM or
# clicks the title bar's close button, waits for the process to end and
# looks in the data folder for the change. The kinds take turns: a column
# width dragged in the right panel's reminder table (window_config.json), a
# skin applied in 样式设置 (config.json, closed by SIGTERM since the dialog
# is modal), a task added (tasks.json), a note added and saved in the
# notebook (notepad.json, which grows by the note).
#
# Usage: slow_disk_closes.sh program runs
# Needs DISPLAY (an Xvfb server 1600x1000), xdotool, python3 and a C compiler.
# Prints a line a run and "lost N of RUNS"; run it with an older build as the
# reference in the same session.
set -euo pipefail
program="$1"
runs="$2"
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=program_window.sh
. "$here/program_window.sh"
cc -shared -fPIC -O2 -o "$work/slow_sync_shim.so" "$here/slow_sync_shim.c" -ldl

# A signed-in notebook, written encrypted once by the program itself.
bash "$here/notebook_folder.sh" "$work/notes" 0.02 >/dev/null
BRINDLECAL_DATA_DIR="$work/notes" BRINDLECAL_INSTANCE_SUFFIX="seed$$" "$program" >"$work/seed.log" 2>&1 &
app=$!
window=$(program_window "$app")
xdotool windowmove "$window" 0 0
sleep 2
xdotool mousemove 176 680 click 1
sleep 8
kill -TERM "$app"
wait "$app" || true
notes_size=$(stat -c %s "$work/notes/notepad.json")

kinds=(column skin task note)
lost=0
for run in $(seq 1 "$runs"); do
  kind=${kinds[$(((run - 1) % 4))]}
  data="$work/run$run"
  if [ "$kind" = note ]; then cp -r "$work/notes" "$data"; else mkdir -p "$data"; fi
  LD_PRELOAD="$work/slow_sync_shim.so" BRINDLECAL_DATA_DIR="$data" BRINDLECAL_INSTANCE_SUFFIX="close$$-$run" \
    "$program" >"$work/log$run" 2>&1 &
  app=$!
  window=$(program_window "$app")
  [ -n "$window" ] || { echo "run $run: no window" >&2; exit 1; }
  xdotool windowmove "$window" 0 0
  sleep 6 # the start-up's own writes on the slow disk
  case "$kind" in
    column) # the divider between the first two columns, 40 px to the right
      xdotool mousemove 889 432 mousedown 1
      for i in 1 2 3 4; do xdotool mousemove $((889 + i * 10)) 432; sleep 0.03; done
      xdotool mouseup 1 ;;
    skin)
      xdotool mousemove 1017 25 click 1; sleep 1
      xdotool mousemove 1057 183 click 1; sleep 3
      xdotool mousemove 251 156 click 1; sleep 0.3
      xdotool mousemove 261 498 click 1 ;;
    task)
      xdotool mousemove 940 355 click 1; sleep 2
      xdotool type --delay 20 "benchtask"
      xdotool mousemove 614 354 click 1 ;;
    note)
      xdotool mousemove 176 680 click 1; sleep 8
      xdotool mousemove 374 685 click 1; sleep 3
      xdotool type --delay 20 "benchnote"
      xdotool mousemove 789 461 click 1
      xdotool type --delay 10 "a line of the note"
      xdotool mousemove 684 835 click 1 ;;
  esac
  pause_ms=$((RANDOM % 601))
  sleep "$(awk -v ms="$pause_ms" 'BEGIN { print ms / 1000 }')"
  # Every other round of the four kinds closes with the button.
  how=sigterm
  if [ "$kind" != skin ] && [ $(((run - 1) / 4 % 2)) = 1 ]; then how=close; fi
  start=$(date +%s%N)
  if [ "$how" = close ]; then
    xdotool mousemove 1169 24 click 1
  else
    kill -TERM "$app"
  fi
  wait "$app" || true
  end=$(date +%s%N)
  case "$kind" in
    column) kept=$(python3 -c "import json,sys; w=json.load(open(sys.argv[1])).get('reminder_column_widths',[0]); print(int(w[0] >= 110))" "$data/window_config.json" 2>/dev/null || echo 0) ;;
    skin) kept=$(python3 -c "import json,sys; print(int(json.load(open(sys.argv[1])).get('current_skin') == '暗黑皮肤'))" "$data/config.json" 2>/dev/null || echo 0) ;;
    task) kept=$(grep -c benchtask "$data/tasks.json" 2>/dev/null || echo 0) ;;
    note) kept=$(($(stat -c %s "$data/notepad.json") > notes_size ? 1 : 0)) ;;
  esac
  [ "$kept" -ge 1 ] || lost=$((lost + 1))
  echo "run $run: $kind, $how ${pause_ms} ms after, exit took $(((end - start) / 1000000)) ms, $([ "$kept" -ge 1 ] && echo kept || echo LOST)"
done
echo "lost $lost of $runs"
