#!/usr/bin/env bash
# Lists the public data members of classes that are not plain records, one
# line each: "file:line: Class::member". A plain record here is a class with
# no private or protected member, no virtual function and no QObject base;
# every other class keeps its data private.
#
#   scripts/scan-public-data.sh            # every source file under src/
#   scripts/scan-public-data.sh FILE...    # only these translation units
#
# It needs clang-query (package clang-tools) and configures a compile
# database of its own without unity batches in build-scan/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
db=${SCAN_BUILD_DIR:-$root/build-scan}
cd "$root"

if [ ! -f "$db/compile_commands.json" ]; then
  cmake -S . -B "$db" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBRINDLE_UNITY_BUILD=OFF >/dev/null
fi

query=$(mktemp)
outputs=$(mktemp -d)
trap 'rm -rf "$query" "$outputs"' EXIT
cat >"$query" <<'EOF'
set output diag
set bind-root false
match cxxRecordDecl(isDefinition(), isExpansionInFileMatching("/src/"), unless(isImplicit()), unless(isLambda()), unless(isTemplateInstantiation()), anyOf(has(fieldDecl(unless(isPublic()))), has(cxxMethodDecl(unless(isPublic()), unless(isImplicit()))), has(cxxMethodDecl(isVirtual(), unless(isImplicit()))), isDerivedFrom(hasName("QObject"))), forEach(fieldDecl(isPublic()).bind("field"))).bind("class")
EOF

if [ $# -gt 0 ]; then
  printf '%s\n' "$@"
else
  find src -name '*.cpp' | sort
fi | xargs -P "$(nproc)" -I{} sh -c \
  'clang-query -p "$1" -f "$2" "$3" >"$4/$(echo "$3" | tr / _).txt" 2>/dev/null || true' \
  _ "$db" "$query" {} "$outputs"

# Each match names its class first, then the field; the field's line gives
# the member's name.
cat "$outputs"/*.txt | awk -v root="$root/" '
  /note: "class" binds here/ { getline decl; cls = decl; sub(/.*(class|struct) +/, "", cls); sub(/[ :{].*/, "", cls) }
  /note: "field" binds here/ {
    split($1, at, ":"); file = at[1]; sub(root, "", file)
    getline decl; name = decl; sub(/ *[;={].*/, "", name); sub(/.*[ *&]/, "", name)
    print file ":" at[2] ": " cls "::" name
  }' | sort -u
