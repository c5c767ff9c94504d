#!/usr/bin/env python3
"""The finding of a source clang did not parse, in an edge of the lint's
ninja file (parse_checks.py writes it): the edge's clang parse, which on
success leaves the matches of the class rules in OUT by itself, wrote its
errors to OUT.err. The build's own command then compiles the source too,
which tells a source that does not compile on its own (GROUP names where the
build compiles it with others, e.g. "its unity batch", BATCH that unit or
"-"; "" and "-" for a source the build compiles as it is) from an error of
the lint's parse alone, which differs from the build's in its precompiled
header and its code generation flags. The one finding goes to OUT, the
headers clang read to OUT.d.

Usage: check_source.py ROOT OUT SOURCE GROUP BATCH BUILD_COMMAND
Always exits 0 once OUT is written: a finding is data, kept until the source
or a header it reads changes.
"""
import re
import subprocess
import sys

import edge_output

ROOT, OUT, SOURCE, GROUP, BATCH, BUILD = sys.argv[1:7]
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


def build_syntax(unit):
    return subprocess.run(f"{BUILD} -fsyntax-only {unit}", shell=True, capture_output=True, text=True)


def compile_error(clang_stderr):
    """The one finding of a source clang does not parse."""
    alone = build_syntax(SOURCE)
    if alone.returncode == 0:
        return f"{first_error(clang_stderr)}: an error of the lint's parse, which the build's command does not meet"
    if BATCH != "-":
        batch = build_syntax(BATCH)
        if batch.returncode != 0:
            return f"{first_error(batch.stderr)}: does not compile (in {shown(BATCH)})"
    where = f", only in {GROUP}" if GROUP else ""
    return f"{shown(SOURCE)}:1: does not compile on its own{where}: {first_error(alone.stderr)}"


def main():
    with open(OUT + ".err") as f:
        clang_stderr = f.read()
    edge_output.write_outputs(OUT, SOURCE, OUT + ".d", [compile_error(clang_stderr)])


if __name__ == "__main__":
    main()
