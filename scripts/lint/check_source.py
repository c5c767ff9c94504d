#!/usr/bin/env python3
"""The parsing checks of one source, an edge of the lint's ninja file
(parse_checks.py writes it): clang parses SOURCE alone with its target's
flags and precompiled header, and what it finds goes to OUT; the headers it
read go to OUT.d, so that ninja redoes the check only when one of them
changes. The findings:

- an error clang meets: GCC then compiles the source too, which tells a
  source that does not compile on its own (GROUP names where the build
  compiles it with others, e.g. "its unity batch", BATCH that unit or "-";
  "" and "-" for a source the build compiles as it is) from an error of
  clang's alone;
- the matches of the MATCHERS file, which the PLUGIN (matcher_plugin.cpp)
  runs within the parse: public data in a class that is not a plain record,
  and a class's own member not named as .clang-tidy says.

Usage: check_source.py ROOT OUT SOURCE GROUP BATCH MATCHERS PLUGIN GCC_COMMAND -- CLANG_ARGS...
Always exits 0 once OUT is written: a finding is data, kept until the source
or a header it reads changes.
"""
import re
import subprocess
import sys

import edge_output

ROOT, OUT, SOURCE, GROUP, BATCH, MATCHERS, PLUGIN, GCC = sys.argv[1:9]
CLANG_ARGS = sys.argv[10:]
ERROR = re.compile(r"(/\S+?):(\d+):\d+: (?:fatal )?error: (.*)")


def shown(path):
    return edge_output.shown(ROOT, path)


def first_error(stderr):
    for line in stderr.splitlines():
        m = ERROR.match(line)
        if m:
            return f"{shown(m.group(1))}:{m.group(2)}: {m.group(3)}"
    lines = stderr.strip().splitlines()
    return lines[-1] if lines else "no message"


def gcc_syntax(unit):
    return subprocess.run(f"{GCC} -fsyntax-only {unit}", shell=True, capture_output=True, text=True)


def compile_error(clang_stderr):
    """The one finding of a source clang does not parse."""
    gcc = gcc_syntax(SOURCE)
    if gcc.returncode == 0:
        return f"{first_error(clang_stderr)}: an error clang meets and GCC does not (the lint parses with clang)"
    if BATCH != "-":
        batch = gcc_syntax(BATCH)
        if batch.returncode != 0:
            return f"{first_error(batch.stderr)}: does not compile, with GCC either (in {shown(BATCH)})"
    where = f", only in {GROUP}" if GROUP else ""
    return f"{shown(SOURCE)}:1: does not compile on its own{where}: {first_error(gcc.stderr)}"


def matches(stdout):
    findings = []
    lines = stdout.splitlines()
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


def main():
    depfile = OUT + ".clang.d"
    command = ["clang++"] + CLANG_ARGS + [f"-Wp,-MD,{depfile}", "-fsyntax-only", f"-fplugin={PLUGIN}",
                                          f"-fplugin-arg-matcher_plugin-{MATCHERS}", SOURCE]
    result = subprocess.run(command, capture_output=True, text=True)
    parsed = result.returncode == 0 and not any(ERROR.match(l) for l in result.stderr.splitlines())
    findings = matches(result.stdout) if parsed else [compile_error(result.stderr)]
    edge_output.write_outputs(OUT, SOURCE, depfile, findings)


if __name__ == "__main__":
    main()
