#!/usr/bin/env bash
# Renames the data members of the project's classes to the one style, `name_`
# (`_bt_body` and `bt_kline_canvas` become `bt_body_` and `bt_kline_canvas_`),
# with every use in src/, tests/, bench/ and fuzz/, by clang-tidy's
# readability-identifier-naming over every translation unit.
#
#   scripts/rename_members.sh                  # plan, apply, report
#   scripts/rename_members.sh --dry-run        # plan and report only
#   scripts/rename_members.sh -j 15            # clang-tidy jobs (default 10)
#   scripts/rename_members.sh --exclude-class Foo   # more classes left out
#   scripts/rename_members.sh --records rename # plain records' fields too
#   scripts/rename_members.sh --build-dir DIR  # default $TMPDIR/brindle-rename-members-<hash>
#   scripts/rename_members.sh --root DIR --compile-db DIR  # another tree, its own
#                                              # compile_commands.json (no configure)
#
# Left as they are, each listed in the report:
# - the members of BrindleCalendarApp (renamed by hand with the window's own
#   rework) and of any class named with --exclude-class;
# - the fields of plain records, aggregates (public data only, no constructor,
#   nothing virtual, no Q_OBJECT): bars, options, rows read like JSON keys,
#   named as the data they carry; --records rename takes them too;
# - a rename that would meet a name already in reach (the new name in the
#   class or a base, a parameter or local of that name in a function using
#   the member, two members becoming one name), a member named in a macro's
#   body, a designated initialiser or offsetof, all of which clang-tidy 14
#   does not rename or would break.
# Running it again renames nothing new: it is safe to run after any merge.
# The build is configured without unity batches so that each source is a unit
# of its own; moc runs first so that the units including moc output parse.
# The report and the plan stay in the build folder (plan/report.txt,
# plan/renames.tsv); the exit status is 1 when something needs a hand.
# clang-tidy parses each of the ~920 units in full: about 90 CPU minutes, so
# about 14 minutes at -j 10 on a machine that others share as well.
set -euo pipefail

here=$(cd "$(dirname "$0")/rename_members" && pwd)
root=$(cd "$here/../.." && pwd)
compile_db=""
jobs=10
dry_run=0
records=keep
build=""
excludes=(BrindleCalendarApp)
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs="$2"; shift 2 ;;
    -j*) jobs="${1#-j}"; shift ;;
    --dry-run) dry_run=1; shift ;;
    --records) records="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --exclude-class) excludes+=("$2"); shift 2 ;;
    --root) root=$(cd "$2" && pwd); shift 2 ;;
    --compile-db) compile_db=$(cd "$2" && pwd); shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
for tool in cmake run-clang-tidy clang-tidy clang-apply-replacements python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
python3 -c 'import yaml; assert yaml.__with_libyaml__' 2>/dev/null \
  || { echo "missing: python3-yaml with libyaml" >&2; exit 2; }
# One build folder per source tree: CMake keeps a folder to the tree it was
# configured for.
[ -n "$build" ] || build="${TMPDIR:-/tmp}/brindle-rename-members-$(printf '%s' "$root" | md5sum | cut -c1-8)"
mkdir -p "$build"
build=$(cd "$build" && pwd)

t0=$(date +%s)
step() { echo "[$(( $(date +%s) - t0 )) s] $*"; }

if [ -z "$compile_db" ]; then
  step "configuring $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRINDLE_UNITY_BUILD=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$build/configure.log"

  step "running moc"
  # The autogen step of every target, without the build's ordering, which
  # would first compile every library the target links.
  find "$build" -name AutogenInfo.json -print0 \
    | xargs -0 -P "$jobs" -I{} sh -c 'cd "$(dirname "$(dirname "$(dirname "$1")")")" && cmake -E cmake_autogen "$1" RelWithDebInfo' _ {} \
    >"$build/moc.log"
  # A GCC precompiled header is no use to clang, which would try to read it
  # instead of the header's text.
  find "$build" -name '*.gch' -delete
  compile_db="$build"
fi

units=$(python3 "$here/compile_db.py" "$root" "$compile_db" "$build/tidy")
step "clang-tidy over $units units, $jobs at a time"
root_re=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
# The naming rule is the tree's own .clang-tidy, passed inline so that a tree
# given with --root is held to the same rule.
config=$(grep -v "^#" "$here/../../.clang-tidy")
rm -f "$build/fixes.yaml"
# The header filter is not anchored: a header reached through moc output is
# named by a path through the build folder (build/x/../../src/a.h).
set +e
run-clang-tidy -p "$build/tidy" -j "$jobs" -quiet -config "$config" \
  -header-filter "$root_re/(src|tests|bench|fuzz)/" -export-fixes "$build/fixes.yaml" \
  >"$build/tidy.log" 2>"$build/tidy.err"
set -e
touch "$build/fixes.yaml"
grep -h 'error: ' "$build/tidy.log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u >"$build/tidy-errors.txt" || true
if [ -s "$build/tidy-errors.txt" ]; then
  echo "errors clang met (uses on these lines are renamed from the text; the build will tell):"
  sed 's/^/  /' "$build/tidy-errors.txt" | head -20
fi

step "planning"
set +e
python3 "$here/plan.py" --root "$root" --fixes "$build/fixes.yaml" --out "$build/plan" \
  --records "$records" --errors "$build/tidy-errors.txt" $(printf -- '--exclude-class %s ' "${excludes[@]}")
planned=$?
set -e
[ "$planned" -le 1 ] || exit "$planned"

if [ "$dry_run" = 1 ]; then
  step "dry run: nothing changed"
elif [ -e "$build/plan/apply/members.yaml" ]; then
  step "applying"
  clang-apply-replacements "$build/plan/apply"
else
  step "nothing to rename"
fi
step "done; report in $build/plan/report.txt"
exit "$planned"
