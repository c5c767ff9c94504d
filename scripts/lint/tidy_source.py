#!/usr/bin/env python3
"""The whole of .clang-tidy on one source a change touches, an edge of the
lint's ninja file (parse_checks.py writes it): its errors go to OUT, the
headers it read to OUT.d, so that ninja redoes it only when one changes.

Usage: tidy_source.py ROOT OUT SOURCE CLANG_TIDY -- CLANG_ARGS...
"""
import re
import subprocess
import sys

import edge_output

ROOT, OUT, SOURCE, CLANG_TIDY = sys.argv[1:5]
CLANG_ARGS = sys.argv[6:]


def shown(path):
    return edge_output.shown(ROOT, path)


def main():
    depfile = OUT + ".clang.d"
    result = subprocess.run([CLANG_TIDY, "--quiet", f"--header-filter={re.escape(ROOT)}/src/", SOURCE, "--"] +
                            CLANG_ARGS + [f"-Wp,-MD,{depfile}"], capture_output=True, text=True)
    findings = [f"{shown(m.group(1))}:{m.group(2)}: clang-tidy: {m.group(3)}"
                for m in re.finditer(r"(/\S+?):(\d+):\d+: error: (.*)", result.stdout)]
    edge_output.write_outputs(OUT, SOURCE, depfile, findings)


if __name__ == "__main__":
    main()
