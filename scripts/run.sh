#!/usr/bin/env bash
# Starts the program on the user's display; without one, on a virtual X server.
set -euo pipefail
program="$1"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi
echo "No display found: starting on a virtual X server (xvfb-run)."
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$program"
