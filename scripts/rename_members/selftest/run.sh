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
  printf '[{"directory": "%s", "command": "clang++ -std=c++20 -c %s", "file": "%s"}]\n' \
    "$work/tree" "$work/tree/src/shapes.cpp" "$work/tree/src/shapes.cpp" >"$work/tree/compile_commands.json"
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
  clang++ -std=c++20 -fsyntax-only "$work/tree/src/shapes.cpp" 2>"$work/cc.txt" \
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
expect "... and listed" 'demo::Shape: area_cache' "$work/out.txt"
expect "a left-out class keeps its names" 'int _kept = 0;' "$h"
expect "a plain record keeps its fields" 'double open = 0;' "$h"
expect "plain records are listed" 'demo::Bar \(src/shapes.h\): open close' "$work/out.txt"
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
