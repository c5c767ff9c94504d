#!/usr/bin/env python3
"""The compilation database clang-tidy reads: the build's entries for the
project's own sources (not the generated ones), and one for each fuzz target,
which the build does not compile (fuzz/run_fuzz.sh does, with clang).

Usage: compile_db.py SRC_ROOT BUILD_DIR OUT_DIR
"""

import json
import os
import shlex
import sys

PROJECT_DIRS = ("src", "tests", "bench", "fuzz")


def main():
    root, build, out = (os.path.realpath(a) for a in sys.argv[1:4])
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    kept = []
    include_flags, defines = [], []
    for e in entries:
        path = os.path.realpath(os.path.join(e["directory"], e["file"]))
        rel = os.path.relpath(path, root)
        if rel.startswith("..") or rel.split(os.sep, 1)[0] not in PROJECT_DIRS:
            continue
        kept.append(e)
        args = shlex.split(e["command"])
        for i, a in enumerate(args):
            if a in ("-I", "-isystem") and i + 1 < len(args):
                flag = [a, args[i + 1]]
            elif a.startswith("-I"):
                flag = [a]
            elif a.startswith("-D") and not a.startswith(("-DBRINDLE_", "-DQT_TESTCASE_")):
                flag = [a]
            else:
                continue
            target = defines if a.startswith("-D") else include_flags
            if flag not in target:
                target.append(flag)
    fuzz_dir = os.path.join(root, "fuzz")
    if kept and os.path.isdir(fuzz_dir):
        flags = [x for f in defines + include_flags for x in f]
        for name in sorted(os.listdir(fuzz_dir)):
            if name.endswith(".cpp"):
                path = os.path.join(fuzz_dir, name)
                kept.append({
                    "directory": build,
                    "command": " ".join(shlex.quote(x) for x in
                                        ["clang++", "-std=c++20"] + flags + ["-c", path]),
                    "file": path,
                })
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(kept, f, indent=1)
    print(len(kept))


if __name__ == "__main__":
    main()
