#!/usr/bin/env bash
# The lint's own test: in a fresh clone of HEAD, `make lint` passes on the
# tree as it is and fails on each scratch change below, naming the file and
# the rule; the tree is restored after each. Prints one line per case and
# exits 1 if any case went otherwise.
#
#   JOBS=2 scripts/lint/self_test.sh [clone dir]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
clone=${1:-$(mktemp -d)/clone}
jobs=${JOBS:-$(nproc)}
git clone -q "$root" "$clone" || exit 1
cd "$clone" || exit 1
failed=0

lint() {
  make lint JOBS="$jobs" >lint.log 2>&1
}

restore() {
  git reset -q --hard && git clean -qfd
}

# expect <case> <text>...: make lint fails and its output holds each text,
# and none of the texts given as "not: <text>".
expect() {
  local name="$1" text
  shift
  if lint; then
    echo "FAIL $name: make lint passed"
    failed=1
  else
    for text in "$@"; do
      if [[ $text == "not: "* ]] && grep -qF -- "${text#not: }" lint.log; then
        echo "FAIL $name: \"${text#not: }\" in the output:"
      elif [[ $text != "not: "* ]] && ! grep -qF -- "$text" lint.log; then
        echo "FAIL $name: no \"$text\" in the output:"
      else
        continue
      fi
      tail -n 20 lint.log
      failed=1
      restore
      return
    done
    echo "ok   $name: $(grep -F -- "$1" lint.log | head -n 1 | sed 's/^ *//')"
  fi
  restore
}

# scratch_counter <file> <class> <function>: a new source, added to git, whose
# polymorphic class has a protected member named in CamelCase.
scratch_counter() {
  cat >"$1" <<EOF
namespace {
class $2 {
public:
  virtual ~$2() = default;
  int total() const { return Count; }

protected:
  int Count = 0;
};
}  // namespace
int $3() { return $2().total(); }
EOF
  clang-format -i "$1"
  git add "$1"
}

if lint; then echo "ok   the tree as it is passes"; else
  echo "FAIL the tree as it is:"
  tail -n 20 lint.log
  exit 1
fi

# A test source that compiles only after its neighbour in the batch.
printf 'namespace scratch_a {\nint answer() { return 42; }\n}  // namespace scratch_a\nusing namespace scratch_a;\n' \
  >tests/bt_core/zzz_scratch_a_test.cpp
printf 'int scratch_b() { return answer(); }\n' >tests/bt_core/zzz_scratch_b_test.cpp
clang-format -i tests/bt_core/zzz_scratch_*
expect "a test source that compiles only in its batch" \
  "tests/bt_core/zzz_scratch_b_test.cpp:1: does not compile on its own, only in its unity batch"

# A polymorphic class of test code with public data and a misnamed member.
printf 'class ScratchHolder {\npublic:\n  virtual ~ScratchHolder() = default;\n  int count = 0;\n\nprivate:\n  int Total = 0;\n};\n' \
  >tests/bt_core/zzz_scratch_holder.h
printf '#include "bt_core/zzz_scratch_holder.h"\n\nScratchHolder scratch_holder;\n' >tests/bt_core/zzz_scratch_c_test.cpp
clang-format -i tests/bt_core/zzz_scratch_*
expect "test code's classes" \
  "tests/bt_core/zzz_scratch_holder.h:4: public data in a class that is not a plain record: ScratchHolder::count" \
  "tests/bt_core/zzz_scratch_holder.h:7: a class's own member is not lower_case with a trailing _: ScratchHolder::Total"

# Two members on one line, and a class whose name follows a macro: each
# finding names the member the rule found, in its class.
cat >tests/bt_core/zzz_scratch_pair.h <<'EOF'
#define SCRATCH_EXPORT __attribute__((visibility("default")))
class SCRATCH_EXPORT ScratchPair {
public:
  virtual ~ScratchPair() = default;
  int first = 0, second = 0;

private:
  int right_ = 0, Left = 0;
};
EOF
printf '#include "bt_core/zzz_scratch_pair.h"\n\nScratchPair scratch_pair;\n' >tests/bt_core/zzz_scratch_f_test.cpp
clang-format -i tests/bt_core/zzz_scratch_*
expect "two members on one line" \
  "tests/bt_core/zzz_scratch_pair.h:5: public data in a class that is not a plain record: ScratchPair::first" \
  "tests/bt_core/zzz_scratch_pair.h:5: public data in a class that is not a plain record: ScratchPair::second" \
  "tests/bt_core/zzz_scratch_pair.h:8: a class's own member is not lower_case with a trailing _: ScratchPair::Left" \
  "not: ScratchPair::right_" "not: SCRATCH_EXPORT"

# A rule added to .clang-tidy after a lint that passed without it: the checks
# that read it are redone, the class rules' and clang-tidy's on the sources a
# change touches (here a new file, added to git).
scratch_counter src/bt_core/zzz_scratch_e.cpp ScratchTally scratch_e
sed -i '/ProtectedMember/,+1d' .clang-tidy
if lint; then
  git checkout -q .clang-tidy
  expect "a rule added to .clang-tidy" \
    "src/bt_core/zzz_scratch_e.cpp:8: a class's own member is not lower_case with a trailing _: ScratchTally::Count" \
    "src/bt_core/zzz_scratch_e.cpp:8: clang-tidy: invalid case style for protected member 'Count'"
else
  echo "FAIL a rule added to .clang-tidy: make lint failed before the rule was added:"
  tail -n 20 lint.log
  failed=1
  restore
fi

# A nested .clang-tidy that lets its folder name protected members in
# CamelCase, removed after a lint that read it: clang-tidy's check of the
# sources under it is redone under the root's rule (the class rules read the
# root's alone, and so fail both lints).
scratch_counter src/bt_core/zzz_scratch_g.cpp ScratchCount scratch_g
printf "Checks: '-*,readability-identifier-naming'\nCheckOptions:\n  - key: readability-identifier-naming.ProtectedMemberCase\n    value: CamelCase\n" \
  >src/bt_core/.clang-tidy
git add src/bt_core/.clang-tidy
lint
if grep -qF "clang-tidy: invalid case style for protected member 'Count'" lint.log; then
  echo "FAIL a nested .clang-tidy removed: clang-tidy did not read it before its removal:"
  tail -n 20 lint.log
  failed=1
  restore
else
  rm src/bt_core/.clang-tidy
  expect "a nested .clang-tidy removed" \
    "src/bt_core/zzz_scratch_g.cpp:8: clang-tidy: invalid case style for protected member 'Count'"
fi

# Code that compiles nowhere (clang 14 builds no aggregate from parentheses):
# the finding is its first error, in the unity batch that holds it.
printf 'namespace {\nstruct Pair {\n  int a;\n};\n}  // namespace\nint scratch_d() { return Pair(1).a; }\n' \
  >tests/bt_core/zzz_scratch_d_test.cpp
clang-format -i tests/bt_core/zzz_scratch_d_test.cpp
expect "an error in a source and its batch" \
  "tests/bt_core/zzz_scratch_d_test.cpp:8: no matching conversion" "does not compile (in "

# A new file, not added to git, laid out badly from its second line.
printf '// scratch\nint  scratch( ){return 1;}\n' >src/bt_core/zzz_scratch.cpp
expect "an untracked mis-laid file" \
  "src/bt_core/zzz_scratch.cpp:2: not laid out as .clang-format says"

engine_source=$(ls src/bt_core/*.cpp | head -n 1)
for header in QSvgWidget QOpenGLWidget QVideoWidget; do
  echo "#include <$header>" >>"$engine_source"
  expect "an engine that includes <$header>" "engine module bt_core: $engine_source includes <$header> of the widget module"
done

echo 'find_package(Qt6 REQUIRED COMPONENTS SvgWidgets)' >>src/bt_core/CMakeLists.txt
echo 'target_link_libraries(bt_core PRIVATE Qt6::SvgWidgets)' >>src/bt_core/CMakeLists.txt
expect "a widget module found in an engine's CMakeLists" \
  "engine module bt_core (src/bt_core/CMakeLists.txt) finds Qt6::SvgWidgets, of the widget module Qt SvgWidgets"

echo 'target_link_options(bt_core PRIVATE -lQt6Widgets)' >>src/bt_core/CMakeLists.txt
expect "a link option naming Qt Widgets" \
  "engine module bt_core (src/bt_core/CMakeLists.txt) links Qt Widgets by a link option: bt_core passes -lQt6Widgets"

widgets=$(ls /usr/lib/*/libQt6Widgets.so.6 | head -n 1)
{
  echo 'add_library(bt_scratch UNKNOWN IMPORTED)'
  echo "set_target_properties(bt_scratch PROPERTIES IMPORTED_LOCATION $widgets)"
  echo 'target_link_libraries(bt_core PRIVATE bt_scratch)'
} >>src/bt_core/CMakeLists.txt
expect "an imported target located at Qt Widgets" \
  "engine module bt_core (src/bt_core/CMakeLists.txt) links Qt Widgets (IMPORTED_LOCATION is $widgets) through bt_scratch"

{
  echo 'add_library(bt_scratch INTERFACE IMPORTED GLOBAL)'
  echo 'set_target_properties(bt_scratch PROPERTIES INTERFACE_LINK_LIBRARIES Qt6::PrintSupport)'
  echo 'target_link_libraries(bt_core PRIVATE bt_scratch)'
} >>src/bt_core/CMakeLists.txt
expect "an imported target whose interface names a widget module" \
  "engine module bt_core (src/bt_core/CMakeLists.txt) links Qt PrintSupport through an imported target: bt_core -> bt_scratch, whose INTERFACE_LINK_LIBRARIES is Qt6::PrintSupport"

exit $failed
