#!/usr/bin/env python3
"""The lint checks that need the code parsed, over the normal build's compile
database (configured with its unity batches, the moc step and the
precompiled headers done):

- every source under src/ compiles on its own: each source of a unity batch
  but the first (which has nothing before it) is compiled alone with
  -fsyntax-only, with the batch's own command and precompiled header, so a
  source that only compiles because a neighbour in its batch included
  something for it fails here. Clang compiles them, not GCC: its precompiled
  header holds the templates its headers' inline code instantiates, which GCC
  instantiates again at the end of every unit (two thirds of a source's check
  with GCC's header, a second of the test header's three and a half);
- no class that is not a plain record has public data: a plain record has no
  private or protected member, no virtual function and no QObject base;
- the naming rule of .clang-tidy for a class's own members (lower_case with a
  trailing underscore), on the whole tree;
- the whole of .clang-tidy on the sources a change touches (LINT_BASE, by
  default the merge base with main when HEAD is elsewhere; nothing on main).

The two clang passes parse each unity batch once with clang-query (GCC's
precompiled headers are no use to clang: clang gets its own, built here), and
any error clang meets fails the check: a unit that does not parse has not
been looked at.

Usage: parse_checks.py <source dir> <build dir> [jobs]
Prints one line per finding ("file:line: rule: what") and exits 1 on any.
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys

ROOT = os.path.realpath(sys.argv[1])
BUILD = os.path.realpath(sys.argv[2])
JOBS = int(sys.argv[3]) if len(sys.argv) > 3 else os.cpu_count()
LINT = os.path.join(BUILD, "lint")

# A class's public fields are reported when the class is not a plain record.
# Files under src/ only, moc output left out (it is Qt's, reached through the
# build folder's src/ tree).
IN_SOURCE = ('isExpansionInFileMatching("/src/"), '
             'unless(isExpansionInFileMatching("/moc_[^/]*$"))')
QUERY = f"""set output diag
set bind-root false
match cxxRecordDecl(isDefinition(), {IN_SOURCE}, unless(isImplicit()), unless(isLambda()), unless(isTemplateInstantiation()), anyOf(has(fieldDecl(unless(isPublic()))), has(cxxMethodDecl(unless(isPublic()), unless(isImplicit()))), has(cxxMethodDecl(isVirtual(), unless(isImplicit()))), isDerivedFrom(hasName("QObject"))), forEach(fieldDecl(isPublic()).bind("public_field"))).bind("class")
match fieldDecl({IN_SOURCE}, unless(isImplicit()), unless(isPublic()), unless(matchesName("::[a-z][a-z0-9_]*_$"))).bind("misnamed_member")
"""


def shown(path):
    """A path as the reader knows it: relative to the tree, through any
    ../ of the build's include folders."""
    path = os.path.realpath(path)
    return os.path.relpath(path, ROOT) if path.startswith(ROOT + "/") else path


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, shell=isinstance(cmd, str), capture_output=True, text=True)


def load_database():
    with open(os.path.join(BUILD, "compile_commands.json")) as f:
        return json.load(f)


def unity_sources(batch):
    with open(batch) as f:
        return re.findall(r'#include "(/[^"]+)"', f.read())


def pch_of(command):
    m = re.search(r" -include (\S+/(\w+)\.dir/cmake_pch\.hxx)", command)
    return (m.group(0), m.group(2)) if m else (None, None)


def clang_command(command):
    """The GCC command as clang runs it: GCC-only flags dropped, no code
    generation flags (the precompiled header is built without them)."""
    command = command.replace("/usr/bin/c++", "clang++", 1)
    command = re.sub(r" --param=\S+", "", command)
    return re.sub(r" -g1| -g(?= )| -O2", "", command)


def build_clang_pchs(database):
    """One clang precompiled header per precompiled-header host of the build,
    and the database rewritten to use them."""
    os.makedirs(LINT, exist_ok=True)
    jobs = []
    for entry in database:
        command = entry["command"]
        if "-x c++-header" not in command:
            continue
        include, name = pch_of(command)
        header = include.split()[-1]
        out = os.path.join(LINT, name + ".pch")
        cmd = clang_command(command).replace(include, "")
        cmd = re.sub(r" -o \S+", f" -o {out}", cmd)
        cmd = re.sub(r" -c \S+$", f" -fpch-instantiate-templates {header}", cmd)
        jobs.append((cmd, entry["directory"], out))
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        for (cmd, _, out), result in zip(jobs, pool.map(lambda j: run(j[0], j[1]), jobs)):
            if result.returncode != 0:
                sys.exit(f"lint: cannot build {out}:\n{result.stderr[-2000:]}")
    rewritten = []
    for entry in database:
        command = entry["command"]
        if "-x c++-header" in command:
            continue
        include, name = pch_of(command)
        command = clang_command(command)
        if include:
            command = command.replace(include, f" -include-pch {os.path.join(LINT, name + '.pch')}")
        rewritten.append({"directory": entry["directory"], "command": command, "file": entry["file"]})
    with open(os.path.join(LINT, "compile_commands.json"), "w") as f:
        json.dump(rewritten, f)


def source_units(database):
    """The units that compile src/: its unity batches and its sources
    compiled alone."""
    units = []
    for entry in database:
        path = entry["file"]
        if "-x c++-header" in entry["command"] or path.endswith("mocs_compilation.cpp"):
            continue
        if path.startswith(ROOT + "/src/") or (path.startswith(BUILD + "/src/") and "/Unity/" in path):
            units.append(entry)
    return units


def scan_unit(unit, query_file):
    result = run(["clang-query", "-p", LINT, "-f", query_file, unit["file"]], unit["directory"])
    findings = []
    for line in result.stderr.splitlines():
        m = re.match(r"(/\S+?):(\d+):\d+: (?:fatal )?error: (.*)", line)
        if m:
            findings.append(f"{shown(m.group(1))}:{m.group(2)}: parse error (clang 14): {m.group(3)}")
        elif line.startswith("Error while processing"):
            findings.append(f"{shown(unit['file'])}:1: parse error: {line}")
    lines = result.stdout.splitlines()
    cls = None
    for i, line in enumerate(lines):
        m = re.match(r'(/\S+?):(\d+):\d+: note: "(\w+)" binds here', line)
        if not m:
            continue
        decl = lines[i + 1] if i + 1 < len(lines) else ""
        kind = m.group(3)
        if kind == "class":
            cls = re.sub(r"[ :{].*", "", re.sub(r".*\b(class|struct) +", "", decl))
            continue
        name = re.sub(r".*[ *&]", "", re.sub(r" *[;={\[].*", "", decl.strip()))
        where = f"{shown(m.group(1))}:{m.group(2)}"
        if kind == "public_field":
            findings.append(f"{where}: public data in a class that is not a plain record: {cls}::{name}")
        else:
            findings.append(f"{where}: a class's own member is not lower_case with a trailing _: {name}")
    return findings


def syntax_only(command, directory, source):
    cmd = re.sub(r" -o \S+", "", command)
    cmd = re.sub(r" -c \S+$", "", cmd) + f" -fsyntax-only {source}"
    result = run(cmd, directory)
    if result.returncode == 0:
        return []
    errors = [l for l in result.stderr.splitlines() if "error: " in l] or result.stderr.strip().splitlines()[-1:]
    first = re.sub(r"^(/\S+?):(\d+):\d+: ", lambda m: f"{shown(m.group(1))}:{m.group(2)}: ", errors[0])
    return [f"{shown(source)}:1: does not compile on its own, only in its unity batch: {first}"]


def touched_sources():
    base = os.environ.get("LINT_BASE")
    if not base:
        head = run(["git", "rev-parse", "HEAD"], ROOT).stdout.strip()
        main = run(["git", "rev-parse", "--verify", "-q", "main"], ROOT).stdout.strip()
        if not main or main == head:
            base = None
        else:
            base = run(["git", "merge-base", "HEAD", "main"], ROOT).stdout.strip()
    names = set()
    if base:
        names |= set(run(["git", "diff", "--name-only", base], ROOT).stdout.split())
    names |= set(run(["git", "diff", "--name-only", "HEAD"], ROOT).stdout.split())
    return sorted(os.path.join(ROOT, n) for n in names
                  if n.startswith("src/") and n.endswith(".cpp") and os.path.exists(os.path.join(ROOT, n)))


def tidy_file(source, batch_of):
    entry = batch_of.get(source)
    if entry is None:
        return []
    cmd = re.sub(r" -o \S+", "", entry["command"])
    cmd = re.sub(r" -c \S+$", "", cmd)
    args = cmd.split()[1:]
    result = run(["clang-tidy", "--quiet", f"--header-filter={re.escape(ROOT)}/src/", source, "--"] + args,
                 entry["directory"])
    return [f"{shown(m.group(1))}:{m.group(2)}: clang-tidy: {m.group(3)}"
            for m in re.finditer(r"(/\S+?):(\d+):\d+: error: (.*)", result.stdout)]


def main():
    database = load_database()
    units = source_units(database)
    build_clang_pchs(database)
    query_file = os.path.join(LINT, "scan.query")
    with open(query_file, "w") as f:
        f.write(QUERY)
    clang_units = {u["file"]: u for u in json.load(open(os.path.join(LINT, "compile_commands.json")))}

    alone = []
    batch_of = {}
    for unit in units:
        if "/Unity/" not in unit["file"]:
            batch_of[unit["file"]] = clang_units[unit["file"]]
            continue
        sources = unity_sources(unit["file"])
        for source in sources:
            batch_of[source] = clang_units[unit["file"]]
        clang_unit = clang_units[unit["file"]]
        alone += [(clang_unit["command"], clang_unit["directory"], s) for s in sources[1:]]

    findings = []
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        scans = [pool.submit(scan_unit, clang_units[u["file"]], query_file) for u in units]
        compiles = [pool.submit(syntax_only, *a) for a in alone]
        tidies = [pool.submit(tidy_file, s, batch_of) for s in touched_sources()]
        for job in scans + compiles + tidies:
            findings += job.result()
    for line in sorted(set(findings)):
        print(line)
    print(f"lint: {len(units)} units scanned, {len(alone)} sources compiled alone, "
          f"{len(tidies)} touched sources through clang-tidy: "
          f"{'no findings' if not findings else str(len(set(findings))) + ' findings'}", file=sys.stderr)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
