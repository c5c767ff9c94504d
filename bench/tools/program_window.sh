# Sourced by the scripts that drive the real program on an X display.
# program_window PID: waits up to ten seconds for the program's widest
# visible window (the main window, not a notice or tooltip shown beside it)
# and prints its id; prints nothing when none came.
program_window() {
  local pid="$1" best="" best_width=0 id WIDTH
  for _ in $(seq 1 100); do
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
      WIDTH=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | sed -n 's/^WIDTH=//p')
      if [ -n "$WIDTH" ] && [ "$WIDTH" -gt "$best_width" ]; then
        best="$id"
        best_width="$WIDTH"
      fi
    done
    [ -n "$best" ] && break
    sleep 0.1
  done
  echo "$best"
}
