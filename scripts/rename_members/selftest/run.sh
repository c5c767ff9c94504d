#!/usr/bin/env bash
# Runs scripts/rename_members.sh over the small tree beside this file and
# checks what it renamed, what it held back and that the result compiles;
# then runs it again (nothing new) and once more with --records rename.
#   scripts/rename_members/selftest/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool="$here/../../rename_members.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/rename-members-selftest.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
failures=0

fresh_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cp -r "$here/src" "$work/tree/"
  local f sep="["
  for f in shapes hold held; do
    printf '%s{"directory": "%s", "command": "clang++ -std=c++20 -c %s", "file": "%s"}\n' \
      "$sep" "$work/tree" "$work/tree/src/$f.cpp" "$work/tree/src/$f.cpp"
    sep=","
  done >"$work/tree/compile_commands.json"
  echo "]" >>"$work/tree/compile_commands.json"
  # held.cpp compiles after hold.cpp only, as in a unity batch.
  printf '#include "%s"\n' shapes.cpp hold.cpp held.cpp >"$work/tree/src/unity.cxx"
}
run_tool() {
  "$tool" --root "$work/tree" --compile-db "$work/tree" --build-dir "$work/run" \
    --exclude-class LeftOut -j 2 "$@" >"$work/out.txt" 2>&1 || true
}
expect() {  # expect <what> <grep -E pattern> <file>
  if ! grep -qE -- "$2" "$3"; then
    echo "FAIL: $1 (no /$2/ in $3)"; failures=$((failures + 1))
  fi
}
expect_not() {
  if grep -qE -- "$2" "$3"; then
    echo "FAIL: $1 (/$2/ in $3)"; failures=$((failures + 1))
  fi
}
compiles() {
  clang++ -std=c++20 -fsyntax-only -x c++ "$work/tree/src/unity.cxx" 2>"$work/cc.txt" \
    || { echo "FAIL: $1 does not compile:"; cat "$work/cc.txt"; failures=$((failures + 1)); }
}

fresh_tree
run_tool
h="$work/tree/src/shapes.h"
expect "a leading underscore goes, a trailing one comes" 'int count_ = 0;' "$h"
expect "uses follow" 'return \+\+count_ \+ step;' "$h"
expect "a public member of a class is renamed" 'std::string label_;' "$h"
expect "an unused private member is renamed" 'int sides_ = 3;' "$h"
expect "a parameter named like the new name holds the rename back" 'int step = 1;' "$h"
expect "... and is reported" "Counter::step -> step_: clash: 'step_' is already a name" "$work/out.txt"
expect "two members meeting in one name are held back" "'_dup' and 'dup' would both become 'dup_'" "$work/out.txt"
expect "hiding a base's member is held back" 'int level = 2;' "$h"
expect "... and is reported" "Derived::level -> level_: clash: .*a base of demo::Derived" "$work/out.txt"
expect "a member named in a macro's body is left" 'double area_cache = 0;' "$h"
# shapes.cpp expands the macro, so clang-tidy skips the member there without
# a word; hold.cpp and held.cpp do not, and there it is reported.
expect "... and listed" "area_cache -> area_cache_: clash: .*macro SHAPE_AREA" "$work/out.txt"
expect "a left-out class keeps its names" 'int _kept = 0;' "$h"
expect "a plain record keeps its fields" 'double open = 0;' "$h"
expect "plain records are listed" 'demo::Bar \(src/shapes.h\): open close' "$work/out.txt"
expect "a use on a line clang could not parse is renamed from the text" 'Hold hold\(count_\);' "$work/tree/src/held.cpp"
compiles "the renamed tree"

run_tool
expect "a second run renames nothing" '^Renamed: 0 members' "$work/out.txt"

fresh_tree
run_tool --records rename
expect "--records rename takes the record's fields" 'double open_ = 0;' "$h"
expect "... and their uses" 'b\.open_\)' "$work/tree/src/shapes.cpp"
expect "a structured binding's names stay" 'auto \[o, c\] = b;' "$work/tree/src/shapes.cpp"
expect "... also where they are the fields' names" 'auto& \[open, close\] = b;' "$work/tree/src/shapes.cpp"
compiles "the tree with records renamed"

if [ "$failures" = 0 ]; then echo "selftest passed"; else echo "$failures failures"; exit 1; fi
