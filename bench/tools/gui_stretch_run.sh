#!/usr/bin/env bash
# Drives the real program through a list of clicks on an X display and names
# the longest GUI-thread stretch each click caused, as event_loop_gap_probe
# sees it. The program starts on a fresh data folder unless one is given.
#
# Usage: gui_stretch_run.sh program probe steps-file [data-dir]
#   steps-file lines: "label x y settle-seconds" (a left click at x,y),
#   "label key keysym settle-seconds", or "label drag x1,y1,x2,y2
#   settle-seconds" (the left button held from x1,y1 to x2,y2 in small
#   moves, as a hand drags a slider); "#" starts a comment.
# STRETCH_THRESHOLD_MS (default 50) is the shortest stretch told: below 50
# each click's longest stretch is named even when it stays under the bound.
# With SLOW_SYNC_MS set the program runs on a slow disk: slow_sync_shim.so
# (a harness for the benchmarks only) is built and preloaded into it.
# Needs DISPLAY (for example an Xvfb server 1600x1000) and xdotool.
set -euo pipefail
program="$1"
probe="$2"
steps="$3"
data_dir="${4:-$(mktemp -d)}"
threshold="${STRETCH_THRESHOLD_MS:-50}"
log=$(mktemp)
clicks=$(mktemp)

preload=""
if [ -n "${SLOW_SYNC_MS:-}" ]; then
  preload="$(mktemp -d)/slow_sync_shim.so"
  cc -shared -fPIC -O2 -o "$preload" "$(dirname "$0")/slow_sync_shim.c" -ldl
fi
env ${preload:+LD_PRELOAD="$preload"} BRINDLECAL_DATA_DIR="$data_dir" BRINDLECAL_INSTANCE_SUFFIX="stretch$$" \
  "$program" >"$log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT
# shellcheck source=program_window.sh
. "$(dirname "$0")/program_window.sh"
window=$(program_window "$app")
[ -n "$window" ] || { echo "no window" >&2; exit 1; }
echo "window $window" >&2
# Without a window manager the program places itself where it last closed;
# the steps' coordinates are for the window at the top left.
xdotool windowmove "$window" 0 0
sleep 4  # the start-up trim and first turns settle

total=5
while read -r label a b settle; do
  [ -z "${label:-}" ] || [ "${label:0:1}" = "#" ] && continue
  # Each step's xdotool calls take a moment beyond its settle time.
  total=$(awk -v t="$total" -v s="$settle" 'BEGIN { print t + s + 0.3 }')
done <"$steps"

"$probe" "$window" "$total" "$threshold" >"$log.probe" &
probe_pid=$!
sleep 1
while read -r label a b settle; do
  [ -z "${label:-}" ] || [ "${label:0:1}" = "#" ] && continue
  printf '%s %s\n' "$(date +%s.%N)" "$label" >>"$clicks"
  if [ "$a" = "key" ]; then
    xdotool key "$b"
  elif [ "$a" = "drag" ]; then
    IFS=, read -r x1 y1 x2 y2 <<<"$b"
    xdotool mousemove "$x1" "$y1" mousedown 1
    for i in $(seq 1 10); do
      xdotool mousemove $((x1 + (x2 - x1) * i / 10)) $((y1 + (y2 - y1) * i / 10))
      sleep 0.03
    done
    xdotool mouseup 1
  else
    xdotool mousemove "$a" "$b" click 1
  fi
  sleep "$settle"
done <"$steps"
wait "$probe_pid" || true

# Each stretch goes to the last click before it (a ping sent just before the
# click may wait behind it, hence the slack).
awk -v clicks="$clicks" -v threshold="$threshold" '
  BEGIN { n = 0; while ((getline line < clicks) > 0) { split(line, f, " "); t[n] = f[1]; l[n] = substr(line, length(f[1]) + 2); n++ } }
  /^stretch/ { ms = $2; at = $5; who = "(before the first click)";
               for (i = 0; i < n; i++) if (t[i] <= at + 0.01) who = l[i];
               if (ms > worst[who]) worst[who] = ms; count[who]++ }
  /^pings/ { print }
  END { for (i = 0; i < n; i++) printf "%-28s longest stretch %s ms (%d over %s ms)\n", l[i], (l[i] in worst) ? worst[l[i]] : "<" threshold, count[l[i]], threshold }
' "$log.probe"
grep "^stretch" "$log.probe" || true
[ -n "${STRETCH_SHOT:-}" ] && import -window root "$STRETCH_SHOT"
