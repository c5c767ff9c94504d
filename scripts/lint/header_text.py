#!/usr/bin/env python3
"""The finding of a target whose precompiled header's text clang did not
preprocess with the target's own flags, in an edge of the lint's ninja file
(parse_checks.py writes it): the build compiles the target's sources through
the built header, which its host made with the host's include folders, but a
build without one, or a tool that parses from the compile database, reads
the header's text with the target's. The edge's clang run wrote its errors
to OUT.err; the one finding goes to OUT, the headers clang read to OUT.d.

Usage: header_text.py ROOT OUT TEXT TARGET
Always exits 0 once OUT is written.
"""
import re
import sys

import edge_output

ROOT, OUT, TEXT, TARGET = sys.argv[1:5]
ERROR = re.compile(r"(/\S+?):(\d+):\d+: (?:fatal )?error: (.*)")


def main():
    with open(OUT + ".err") as f:
        errors = f.read()
    first = next((m for m in map(ERROR.match, errors.splitlines()) if m), None)
    where = f"{edge_output.shown(ROOT, first.group(1))}:{first.group(2)}: {first.group(3)}" if first else \
        (errors.strip().splitlines() or ["no message"])[-1]
    finding = (f"{where}: the precompiled header's text does not compile in {TARGET}, as its sources read it "
               "where no built header serves (the target does not see a folder the header names)")
    edge_output.write_outputs(OUT, TEXT, OUT + ".d", [finding])


if __name__ == "__main__":
    main()
