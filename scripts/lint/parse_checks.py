#!/usr/bin/env python3
"""The lint checks that need the code parsed, over the normal build's compile
database (configured, with the moc step done), on every source of src/,
tests/, bench/ and fuzz/:

- every source compiles on its own: each is parsed alone with its target's
  command and precompiled header, so that a source that compiles only
  because a neighbour in its unity batch (or its fuzz group) included
  something for it fails here;
- no class that is not a plain record has public data: a plain record has no
  private or protected member, no virtual function and no QObject base (test
  code's doubles, harnesses and scripts are left out, see TEST_HELPER);
- the naming rule of .clang-tidy for a class's own members (lower_case with a
  trailing underscore), gtest fixtures' members included;
- the whole of .clang-tidy on the src/ sources a change touches (LINT_BASE,
  by default the merge base with main when HEAD is elsewhere).

Clang parses, not GCC: its precompiled header holds the templates its
headers' inline code instantiates, which GCC instantiates again in every
unit. The class rules are clang AST matchers that matcher_plugin.cpp (built
here, into BUILD/lint) runs within each source's own parse, over what the
source and its headers declare: no class of the project is in a precompiled
header. Each check is an edge of a ninja file written here (BUILD/lint/
build.ninja) whose depfile lists the headers the source read, and so is
redone only when the source, a header it reads, its flags or the lint itself
change; the findings of the rest are read back from their files.

Usage: parse_checks.py <source dir> <build dir> [jobs]
Prints one line per finding ("file:line: rule: what") and exits 1 on any.
"""
import glob
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

ROOT = os.path.realpath(sys.argv[1])
BUILD = os.path.realpath(sys.argv[2])
JOBS = int(sys.argv[3]) if len(sys.argv) > 3 else os.cpu_count()
LINT = os.path.join(BUILD, "lint")
PLUGIN = os.path.join(LINT, "matcher_plugin.so")
HERE = os.path.dirname(os.path.realpath(__file__))
TREES = ("src", "tests", "bench", "fuzz")

# The regular expression of clang's matchers has no escape for a path's own
# characters; each special one goes in brackets.
ROOT_RE = re.sub(r"([.+*?()|$])", r"[\1]", ROOT)
IN_TREE = f'isExpansionInFileMatching("^{ROOT_RE}/({"|".join(TREES)})/")'
IN_TEST_CODE = f'isExpansionInFileMatching("^{ROOT_RE}/(tests|bench|fuzz)/")'
# In test code public data is reported in a class of the tests' own
# hierarchy only (a test-local interface or an implementation of one):
# doubles of the program's or a library's classes, and the harnesses and
# scripts that are not polymorphic, keep what they record public for the
# test bodies to read, as a fixture does; MOCK_METHOD makes public members.
TEST_HELPER = (f"allOf({IN_TEST_CODE}, anyOf(isDerivedFrom(cxxRecordDecl(unless({IN_TEST_CODE}))), "
               f"unless(has(cxxMethodDecl(isVirtual(), unless(isImplicit()))))))")
# The class rules, one matcher a line: public data in a class that is not a
# plain record, and a class's own member not named as .clang-tidy says.
MATCHERS = f"""cxxRecordDecl(isDefinition(), {IN_TREE}, unless(isImplicit()), unless(isLambda()), unless(isTemplateInstantiation()), unless({TEST_HELPER}), anyOf(has(fieldDecl(unless(isPublic()))), has(cxxMethodDecl(unless(isPublic()), unless(isImplicit()))), has(cxxMethodDecl(isVirtual(), unless(isImplicit()))), isDerivedFrom(hasName("QObject"))), forEach(fieldDecl(isPublic(), unless(isExpandedFromMacro("MOCK_METHOD"))).bind("public_field"))).bind("class")
fieldDecl({IN_TREE}, unless(isImplicit()), unless(isPublic()), unless(matchesName("::[a-z][a-z0-9_]*_$"))).bind("misnamed_member")
"""


def shown(path):
    return os.path.relpath(path, ROOT) if path.startswith(ROOT + "/") else path


def in_trees(path):
    return any(path.startswith(f"{ROOT}/{t}/") for t in TREES)


def write_if_changed(path, text):
    """An unchanged file keeps its time, so that ninja sees nothing new."""
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w") as f:
        f.write(text)


def unity_sources(batch):
    with open(batch) as f:
        return re.findall(r'#include "(/[^"]+)"', f.read())


def pch_of(args):
    """The precompiled header a GCC command includes, by its host target."""
    for i, arg in enumerate(args[:-1]):
        if arg == "-include" and args[i + 1].endswith("/cmake_pch.hxx"):
            return i, re.search(r"/(\w+)\.dir/cmake_pch\.hxx$", args[i + 1]).group(1)
    return None, None


def without_input(args):
    """A command with no output and no input: the source is named after it."""
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
        elif arg in ("-o", "-c"):
            skip = True
        else:
            out.append(arg)
    return out


def clang_args(args):
    """A GCC command's flags as clang takes them: no compiler, output or
    input, no GCC-only or code generation flags (the clang precompiled
    header is built without them)."""
    return [a for a in without_input(args)[1:] if not (a.startswith("--param=") or a in ("-g", "-g1", "-O2"))]


def fuzz_entries():
    """The fuzz targets, which run_fuzz.sh compiles with clang outside the
    build: with the include folders of every pkg-config module it names."""
    with open(os.path.join(ROOT, "fuzz", "run_fuzz.sh")) as f:
        script = f.read()
    modules = set()
    for m in re.finditer(r'^\s*fuzz_group \w+ (?:"([^"]+)"|(\S+))', script, re.M):
        modules.update((m.group(1) or m.group(2)).split())
    cflags = shlex.split(subprocess.run(["pkg-config", "--cflags"] + sorted(modules),
                                        capture_output=True, text=True, check=True).stdout)
    flags = ["-std=c++20", "-fPIC", f"-I{ROOT}/src"] + cflags
    return [{"target": "fuzz", "directory": ROOT, "source": s, "group": "its fuzz group", "batch": "-", "pch": None,
             "clang": flags, "gcc": ["g++"] + flags}
            for s in sorted(glob.glob(os.path.join(ROOT, "fuzz", "*.cpp")))]


def checked_sources(database):
    """The sources to check, each with the command its target compiles it
    with (for a source of a unity batch, the batch's, whose path it keeps).
    And the precompiled header hosts."""
    sources, hosts = [], {}
    for entry in database:
        args = shlex.split(entry["command"])
        path = entry["file"]
        target = re.search(r"CMakeFiles/([^/]+)\.dir/", args[args.index("-o") + 1]).group(1)
        if "c++-header" in args:
            hosts[target] = entry
            continue
        batch = unity_sources(path) if "/Unity/" in path else []
        if not batch and not in_trees(path):
            continue
        at, host = pch_of(args)
        unit = {"target": target, "directory": entry["directory"], "source": path, "group": "", "batch": "-",
                "pch": host, "clang": clang_args(args), "gcc": without_input(args)}
        if at is not None:
            at = unit["clang"].index("-include")
            unit["clang"][at:at + 2] = ["-include-pch", f"{LINT}/{host}.pch"]
        if batch:
            sources += [dict(unit, source=s, group="its unity batch", batch=path) for s in batch if in_trees(s)]
        else:
            sources.append(unit)
    return sources + fuzz_entries(), hosts


def ninja_quote(args):
    return " ".join(shlex.quote(a) for a in args).replace("$", "$$")


def touched_sources():
    base = os.environ.get("LINT_BASE")
    git = lambda *a: subprocess.run(["git"] + list(a), cwd=ROOT, capture_output=True, text=True).stdout.strip()
    if not base:
        head, main = git("rev-parse", "HEAD"), git("rev-parse", "--verify", "-q", "main")
        base = git("merge-base", "HEAD", "main") if main and main != head else None
    names = set(git("diff", "--name-only", "HEAD").split())
    if base:
        names |= set(git("diff", "--name-only", base).split())
    return {os.path.join(ROOT, n) for n in names
            if n.startswith("src/") and n.endswith(".cpp") and os.path.exists(os.path.join(ROOT, n))}


def plugin_command():
    """matcher_plugin.cpp built against the headers of the clang on the
    path, which loads it: LLVM is built without RTTI."""
    prefix = os.path.dirname(os.path.dirname(os.path.realpath(shutil.which("clang++"))))
    return ["clang++", "-std=c++17", "-O1", "-fPIC", "-fno-rtti", "-shared", f"-I{prefix}/include",
            os.path.join(HERE, "matcher_plugin.cpp"), "-o", PLUGIN, "-MD", "-MF", f"{PLUGIN}.d"]


def ninja_file(sources, hosts, matchers):
    lint_inputs = " ".join(os.path.join(HERE, s) for s in ("check_source.py", "tidy_source.py", "edge_output.py"))
    # Each edge starts the interpreter that runs this script, not the python3
    # of the path, which may be a version manager's shim (pyenv's costs a
    # tenth of a second a start, as much as parsing a small source); its
    # scripts need the standard library only, so it skips the site packages.
    python = ninja_quote([sys.executable, "-S"])
    lines = [f"builddir = {LINT}",
             "rule pch\n  command = cd $dir && $cmd\n  depfile = $out.d\n  deps = gcc\n  description = clang pch $out",
             "rule plugin\n  command = $cmd\n  depfile = $out.d\n  deps = gcc\n  description = clang plugin $out",
             f"rule check\n  command = cd $dir && {python} $script $root $out $in $cmd\n"
             "  depfile = $out.d\n  deps = gcc\n  description = lint $in"]
    for host, entry in sorted(hosts.items()):
        args = shlex.split(entry["command"])
        at, _ = pch_of(args)
        header = args[at + 1]
        cmd = ["clang++"] + [a for a in clang_args(args) if a not in ("-include", header)]
        cmd += ["-Wno-pragma-system-header-outside-header", "-fpch-instantiate-templates", header,
                "-o", f"{LINT}/{host}.pch", "-MD", "-MF", f"{LINT}/{host}.pch.d"]
        lines.append(f"build {LINT}/{host}.pch: pch {header}\n  dir = {entry['directory']}\n  cmd = {ninja_quote(cmd)}")
    lines.append(f"build {PLUGIN}: plugin {HERE}/matcher_plugin.cpp\n  cmd = {ninja_quote(plugin_command())}")
    outputs = []
    touched = touched_sources()
    for s in sources:
        out = f"{LINT}/checks/{s['target']}/{shown(s['source'])}"
        pch = f" {LINT}/{s['pch']}.pch" if s["pch"] else ""
        check = [s["group"], s["batch"], matchers, PLUGIN, " ".join(shlex.quote(a) for a in s["gcc"]), "--"] + s["clang"]
        lines.append(f"build {out}.txt: check {s['source']} | {matchers} {PLUGIN} {lint_inputs}{pch}\n"
                     f"  dir = {s['directory']}\n  script = {HERE}/check_source.py\n  root = {ROOT}\n"
                     f"  cmd = {ninja_quote(check)}")
        outputs.append(f"{out}.txt")
        if s["source"] in touched:
            lines.append(f"build {out}.tidy: check {s['source']} | {lint_inputs}{pch}\n"
                         f"  dir = {s['directory']}\n  script = {HERE}/tidy_source.py\n  root = {ROOT}\n"
                         f"  cmd = {ninja_quote(['--'] + s['clang'])}")
            outputs.append(f"{out}.tidy")
    return "\n".join(lines) + "\n", outputs


def main():
    with open(os.path.join(BUILD, "compile_commands.json")) as f:
        sources, hosts = checked_sources(json.load(f))
    os.makedirs(LINT, exist_ok=True)
    matchers = os.path.join(LINT, "class_rules.matchers")
    write_if_changed(matchers, MATCHERS)
    text, outputs = ninja_file(sources, hosts, matchers)
    for out in outputs:
        os.makedirs(os.path.dirname(out), exist_ok=True)
    write_if_changed(os.path.join(LINT, "build.ninja"), text)
    ran = subprocess.run(["ninja", "--quiet", "-C", LINT, "-j", str(JOBS)], capture_output=True, text=True)
    if ran.returncode != 0:
        sys.exit(f"lint: the parsing checks did not run:\n{(ran.stdout + ran.stderr)[-3000:]}")
    findings = set()
    for out in outputs:
        with open(out) as f:
            findings.update(f.read().splitlines())
    for line in sorted(findings):
        print(line)
    tidied = sum(o.endswith(".tidy") for o in outputs)
    print(f"lint: {len(outputs) - tidied} units parsed, {tidied} touched sources through clang-tidy: "
          f"{str(len(findings)) + ' findings' if findings else 'no findings'}", file=sys.stderr)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
