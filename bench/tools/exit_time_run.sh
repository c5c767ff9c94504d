#!/usr/bin/env bash
# Times the real program's exit while its workers wait on servers that never
# answer: the cloud service's address accepts connections and says nothing,
# every market source answers only after a minute. Each run starts the
# program on a fresh data folder, lets its start-up requests get stuck, then
# sends SIGTERM or clicks the title bar's 关闭 and prints the milliseconds
# until the process has ended, one line per run.
#
# Usage: exit_time_run.sh program fake_market_runner sigterm|close runs
# Needs DISPLAY (an Xvfb server, 1366x768, started with -noreset so that it
# takes the next run at once), xdotool and python3.
set -euo pipefail
program="$1"
market_runner="$2"
mode="$3"
runs="$4"
work=$(mktemp -d)
# shellcheck source=program_window.sh
. "$(dirname "$0")/program_window.sh"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# A server that takes every connection and never sends a byte.
python3 - "$work/hole.port" <<'PY' &
import socket, sys, threading
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0)); s.listen(64)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
held = []
while True:
    held.append(s.accept()[0])
PY
mkdir -p "$work/seed"
coproc MARKET { "$market_runner" "$work/seed" stall; }
read -r ca_line <&"${MARKET[0]}"
export "${ca_line?}"
for _ in $(seq 1 50); do [ -s "$work/hole.port" ] && break; sleep 0.1; done
export BRINDLECAL_CLOUD_API="https://127.0.0.1:$(cat "$work/hole.port")/qx/cloud.php"

for run in $(seq 1 "$runs"); do
  data="$work/data$run"
  cp -r "$work/seed" "$data"
  BRINDLECAL_DATA_DIR="$data" BRINDLECAL_INSTANCE_SUFFIX="exit$$-$run" "$program" >"$work/log$run" 2>&1 &
  app=$!
  window=$(program_window "$app")
  [ -n "$window" ] || { echo "run $run: no window" >&2; tail -n 20 "$work/log$run" >&2; exit 1; }
  xdotool windowmove "$window" 0 0
  sleep 3 # the start-up requests are sent and held
  if [ "$mode" = close ]; then
    window=$(program_window "$app") # the widest once notices have come
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((WIDTH - 16)) 16
    sleep 0.2
    start=$(date +%s%N)
    # xdotool itself takes about 100 ms to return; the exit is timed alone.
    xdotool click 1 &
  else
    start=$(date +%s%N)
    kill -TERM "$app"
  fi
  wait "$app" || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
  rm -rf "$data"
done
