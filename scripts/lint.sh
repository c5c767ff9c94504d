#!/usr/bin/env bash
# The checks `make lint` runs before the tests: the layout of every source
# (.clang-format), then the checks that parse the code (scripts/lint/
# parse_checks.py) over the build folder given, which must be configured with
# the moc step and the precompiled headers done.
#
#   scripts/lint.sh format               # the layout only
#   scripts/lint.sh parse BUILD_DIR [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

case "${1:-}" in
  format)
    # Untracked files too (a new file is checked before it is added), ignored
    # ones aside; the rename tool's self-test fixtures are laid out by hand.
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- 'src/*.cpp' 'src/*.h' \
      'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' | sort -u |
      while read -r f; do [ -f "$f" ] && echo "$f"; done)
    # One line per file, at its first line clang-format would change.
    if ! out=$(printf '%s\0' "${files[@]}" | xargs -0 -n 100 -P "$(nproc)" clang-format --dry-run --Werror 2>&1); then
      echo "$out" | grep -E '^[^ ]+:[0-9]+:[0-9]+: (error|warning):' | sort -t: -k1,1 -k2,2n | awk -F: '!seen[$1]++ {
        print $1 ":" $2 ": not laid out as .clang-format says from this line on (clang-format -i the file)" }'
      exit 1
    fi
    echo "lint: ${#files[@]} files laid out as .clang-format says" >&2
    ;;
  parse)
    exec python3 "$root/scripts/lint/parse_checks.py" "$root" "$2" "${3:-$(nproc)}"
    ;;
  *)
    echo "usage: scripts/lint.sh format | parse BUILD_DIR [JOBS]" >&2
    exit 2
    ;;
esac
