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
  trailing underscore), gtest fixtures' members included, read from
  .clang-tidy itself (member_rules), which holds it once;
- the whole of .clang-tidy on the src/ sources a change touches (LINT_BASE,
  by default the merge base with main when HEAD is elsewhere);
- every target that takes a precompiled header sees what the header's text
  names: the text is preprocessed once per target with the target's own
  flags, as a source of it reads the text where no built header serves (a
  build without one, a tool that parses from the compile database).

Clang parses, as it builds: its precompiled header holds the templates its
headers' inline code instantiates. The class rules are clang AST matchers
that matcher_plugin.cpp (built here, into BUILD/lint) runs within each
source's own parse, over what the source and its headers declare: no class of
the project is in a precompiled header. Each check is an edge of a ninja file
written here (BUILD/lint/build.ninja) whose depfile lists the headers the
source read, and so is redone only when something its verdict reads changed:
the source, a header it reads, its flags, the lint itself, the matchers (and
so the member rule of .clang-tidy), the .clang-tidy files clang-tidy reads
(one added or removed on a source's way up as well as one changed), or the
clang and clang-tidy binaries and their libraries; the findings of the rest
are read back from their files. A finding names what the matcher bound, the
class and its member, not what the line it is on reads like.

Usage: parse_checks.py <source dir> <build dir> [jobs]
Prints one line per finding ("file:line: rule: what") and exits 1 on any.
"""
import fnmatch
import glob
import json
import os
import re
import shlex
import shutil
import signal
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
# The tools, by the paths the edges run them from: a change of either, or of
# the libraries of its own it loads, redoes the checks it makes.
CLANG = shutil.which("clang++")
CLANG_TIDY = shutil.which("clang-tidy")

# clang-tidy's case styles as readability-identifier-naming matches them once
# a name's prefix and suffix are off (what is left may then neither begin nor
# end with "_"); within a qualified name, for clang's matchesName.
CASE_STYLES = {
    "lower_case": "[a-z]([a-z0-9_]*[a-z0-9])?",
    "UPPER_CASE": "[A-Z]([A-Z0-9_]*[A-Z0-9])?",
    "camelBack": "[a-z][a-zA-Z0-9]*",
    "CamelCase": "[A-Z][a-zA-Z0-9]*",
    "aNy_CasE": "([^_:]([^:]*[^_:])?)?",
}
NAMING = "readability-identifier-naming"
PUBLIC_DATA = (f"cxxRecordDecl(isDefinition(), {IN_TREE}, unless(isImplicit()), unless(isLambda()), "
               f"unless(isTemplateInstantiation()), unless({TEST_HELPER}), anyOf(has(fieldDecl(unless(isPublic()))), "
               f"has(cxxMethodDecl(unless(isPublic()), unless(isImplicit()))), "
               f"has(cxxMethodDecl(isVirtual(), unless(isImplicit()))), isDerivedFrom(hasName(\"QObject\"))), "
               f"forEach(fieldDecl(isPublic(), unless(isExpandedFromMacro(\"MOCK_METHOD\")))"
               f".bind(\"public data in a class that is not a plain record\")))")


def tidy_config():
    """The checks and options of .clang-tidy as clang-tidy reads them."""
    ran = subprocess.run([CLANG_TIDY, "--dump-config"], cwd=ROOT, capture_output=True, text=True)
    if ran.returncode != 0:
        sys.exit(f"lint: clang-tidy does not read .clang-tidy:\n{ran.stderr[-2000:]}")
    checks = re.search(r"^Checks:\s*(.*)$", ran.stdout, re.M).group(1)
    unquote = lambda v: v[1:-1].replace("''", "'") if v.startswith("'") and v.endswith("'") else v
    options = {k: unquote(v.strip()) for k, v in re.findall(r"^\s*- key:\s*(\S+)\n\s*value:\s*(.*)$", ran.stdout, re.M)}
    return unquote(checks.strip()), options


def check_enabled(checks, name):
    """clang-tidy's reading of Checks: the last glob that matches decides."""
    enabled = False
    for glob_ in checks.split(","):
        glob_ = glob_.strip()
        if glob_ and fnmatch.fnmatchcase(name, glob_.lstrip("-")):
            enabled = not glob_.startswith("-")
    return enabled


def member_style(options, kinds):
    """The style clang-tidy holds a data member to: that of the first of its
    kinds that .clang-tidy gives one, as (case, prefix, suffix)."""
    for kind in kinds:
        case, prefix, suffix = (options.get(f"{NAMING}.{kind}{a}", "") for a in ("Case", "Prefix", "Suffix"))
        if not (case or prefix or suffix):
            continue
        for unread in ("IgnoredRegexp", "HungarianPrefix"):
            if options.get(f"{NAMING}.{kind}{unread}", "") not in ("", "Off"):
                sys.exit(f"lint: .clang-tidy sets {NAMING}.{kind}{unread}, which the lint's member rule "
                         "(scripts/lint/parse_checks.py) does not read")
        if case and case not in CASE_STYLES:
            sys.exit(f"lint: .clang-tidy asks {kind} names in {case}, which the lint's member rule "
                     "(scripts/lint/parse_checks.py) does not read")
        return case, prefix, suffix
    return None


def described(style):
    case, prefix, suffix = style
    ends = [f"a leading {prefix}"] * bool(prefix) + [f"a trailing {suffix}"] * bool(suffix)
    return (case or "named") + (" with " + " and ".join(ends) if ends else "")


def member_rules(config):
    """The matchers of .clang-tidy's naming rule for a class's own (private
    or protected) data members, so that the rule is written once, there: as
    clang-tidy reads it, a const member's own style comes first, then that of
    its access, then that of every member."""
    checks, options = config
    if not check_enabled(checks, NAMING):
        return []
    const_kinds = {True: ["ConstantMember", "Constant"], False: []}
    styles = {(access, const): member_style(options, const_kinds[const] + [f"{access}Member", "Member"])
              for access in ("Private", "Protected") for const in (True, False)}
    const_condition = {True: "hasType(isConstQualified())", False: "unless(hasType(isConstQualified()))"}
    groups = []
    if len(set(styles.values())) == 1:
        groups.append((["unless(isPublic())"], "a class's own member", styles["Private", True]))
    else:
        for access in ("Private", "Protected"):
            if styles[access, True] == styles[access, False]:
                groups.append(([f"is{access}()"], f"a {access.lower()} member", styles[access, True]))
                continue
            for const in (True, False):
                groups.append(([f"is{access}()", const_condition[const]],
                               f"a {access.lower()} {'const' if const else 'non-const'} member", styles[access, const]))
    matchers = []
    for conditions, whose, style in groups:
        if style is None:
            continue
        case, prefix, suffix = style
        literal = lambda text: "".join(f"[{c}]" for c in text)
        name = f"::{literal(prefix)}{CASE_STYLES[case or 'aNy_CasE']}{literal(suffix)}$"
        matchers.append(f"fieldDecl({IN_TREE}, unless(isImplicit()), {', '.join(conditions)}, "
                        f"unless(matchesName(\"{name}\"))).bind(\"{whose} is not {described(style)}\")")
    return matchers


def shown(path):
    return os.path.relpath(path, ROOT) if path.startswith(ROOT + "/") else path


def shown_finding(line):
    """A finding with its file as the reader knows it (the plugin prints
    the path clang opened)."""
    path, sep, rest = line.partition(":")
    return shown(os.path.realpath(path)) + sep + rest if path.startswith("/") else line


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


def plain_args(command):
    """A compile command's arguments with its precompiled header named as the
    header it includes (-include HEADER, which the rest reads), without the
    built header's own flags: the lint builds its own."""
    args, out = shlex.split(command), []
    i = 0
    while i < len(args):
        ahead = args[i:i + 4]
        if ahead[:1] == ["-Xclang"] and ahead[1:2] in (["-emit-pch"], ["-fno-pch-timestamp"]):
            i += 2
        elif len(ahead) == 4 and ahead[0] == ahead[2] == "-Xclang" and ahead[1] in ("-include", "-include-pch"):
            out += ["-include", ahead[3]] if ahead[1] == "-include" else []
            i += 4
        else:
            out += [] if args[i] == "-fpch-instantiate-templates" else [args[i]]
            i += 1
    return out


def pch_of(args):
    """The precompiled header a command includes, by its host target."""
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
    """A build command's flags as the lint parses with them: no compiler,
    output or input, no code generation flags (the lint's precompiled header
    is built without them)."""
    return [a for a in without_input(args)[1:] if a not in ("-g", "-g1", "-gdwarf-aranges", "-O2")]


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
             "clang": flags, "build": ["clang++"] + flags}
            for s in sorted(glob.glob(os.path.join(ROOT, "fuzz", "*.cpp")))]


def checked_sources(database):
    """The sources to check, each with the command its target compiles it
    with (for a source of a unity batch, the batch's, whose path it keeps).
    And the precompiled header hosts, and the header texts to check: one per
    target and set of flags it takes a header with."""
    sources, hosts, texts = [], {}, {}
    for entry in database:
        args = plain_args(entry["command"])
        path = entry["file"]
        target = re.search(r"CMakeFiles/([^/]+)\.dir/", args[args.index("-o") + 1]).group(1)
        if "c++-header" in args:
            hosts[target] = entry
            continue
        batch = unity_sources(path) if "/Unity/" in path else []
        if not batch and not in_trees(path):
            continue
        at, host = pch_of(args)
        if at is not None:
            flags = [a for a in clang_args(args) if a not in ("-include", args[at + 1])]
            texts.setdefault((target, tuple(flags)), {"target": target, "directory": entry["directory"],
                                                      "host": host, "header": args[at + 1], "clang": flags})
        unit = {"target": target, "directory": entry["directory"], "source": path, "group": "", "batch": "-",
                "pch": host, "clang": clang_args(args), "build": without_input(args)}
        if at is not None:
            at = unit["clang"].index("-include")
            unit["clang"][at:at + 2] = ["-include-pch", f"{LINT}/{host}.pch"]
        if batch:
            sources += [dict(unit, source=s, group="its unity batch", batch=path) for s in batch if in_trees(s)]
        else:
            sources.append(unit)
    return sources + fuzz_entries(), hosts, list(texts.values())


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
    prefix = os.path.dirname(os.path.dirname(os.path.realpath(CLANG)))
    return [CLANG, "-std=c++17", "-O1", "-fPIC", "-fno-rtti", "-shared", f"-I{prefix}/include",
            os.path.join(HERE, "matcher_plugin.cpp"), "-o", PLUGIN, "-MD", "-MF", f"{PLUGIN}.d"]


def tool_files(binary):
    """A tool's binary and the LLVM libraries it loads."""
    ldd = subprocess.run(["ldd", binary], capture_output=True, text=True).stdout
    return " ".join([os.path.realpath(binary)] + sorted(set(re.findall(r"=> (/\S*/lib(?:clang|LLVM)[^/\s]*)", ldd))))


def tidy_configs(source):
    """A file that stands for the .clang-tidy files clang-tidy may read for a
    source, in its folder and each above it up to the tree's: their paths and
    contents, one such file per folder, rewritten only when they change. So a
    config added, changed or removed on the way up redoes the source's check;
    a file that is gone can be no input of its own."""
    folder = os.path.dirname(source)
    stamp = os.path.join(LINT, "tidy_configs", os.path.relpath(folder, ROOT), "configs")
    found = []
    while folder == ROOT or folder.startswith(ROOT + "/"):
        config = os.path.join(folder, ".clang-tidy")
        try:
            with open(config) as f:
                found.append(f"{config}\n{f.read()}")
        except FileNotFoundError:
            pass
        folder = os.path.dirname(folder)
    os.makedirs(os.path.dirname(stamp), exist_ok=True)
    write_if_changed(stamp, "\0".join(found))
    return stamp


def ninja_file(sources, hosts, texts, matchers):
    parse_inputs, tidy_inputs = (" ".join(os.path.join(HERE, s) for s in (script, "edge_output.py"))
                                 for script in ("check_source.py", "tidy_source.py"))
    clang, clang_tidy = tool_files(CLANG), tool_files(CLANG_TIDY)
    # An edge that needs Python starts the interpreter that runs this script,
    # not the python3 of the path, which may be a version manager's shim
    # (pyenv's costs a tenth of a second a start, as much as parsing a small
    # source); its scripts need the standard library only, so it skips the
    # site packages.
    python = ninja_quote([sys.executable, "-S"])
    lines = [f"builddir = {LINT}",
             "rule pch\n  command = cd $dir && $cmd\n  depfile = $out.d\n  deps = gcc\n  description = clang pch $out",
             "rule plugin\n  command = $cmd\n  depfile = $out.d\n  deps = gcc\n  description = clang plugin $out",
             # The class rules' findings are what the plugin prints; only a
             # source clang does not parse starts the interpreter, to name why.
             f"rule parse\n  command = cd $dir && $cmd -fsyntax-only -MD -MF $out.d -MT $out $plugin $in >$out 2>$out.err"
             f" || {python} {HERE}/check_source.py $root $out $in $why\n"
             "  depfile = $out.d\n  deps = gcc\n  description = lint $in",
             f"rule check\n  command = cd $dir && {python} $script $root $out $in $cmd\n"
             "  depfile = $out.d\n  deps = gcc\n  description = lint $in",
             # Preprocessing is enough to find a folder the target lacks, at
             # a twentieth of a parse of the text.
             f"rule text\n  command = cd $dir && $cmd -E -MD -MF $out.d -MT $out $in -o /dev/null 2>$out.err && : >$out"
             f" || {python} {HERE}/header_text.py $root $out $in $target\n"
             "  depfile = $out.d\n  deps = gcc\n  description = lint the header text of $target"]
    for host, entry in sorted(hosts.items()):
        args = plain_args(entry["command"])
        at, _ = pch_of(args)
        header = args[at + 1]
        # The build's header, then the template instances every parse would
        # make again (pch_template_uses.h says which).
        wrapper = f"{LINT}/{host}.hxx"
        write_if_changed(wrapper, f'#include "{header}"\n#include "{HERE}/pch_template_uses.h"\n')
        cmd = [CLANG] + [a for a in clang_args(args) if a not in ("-include", header)]
        cmd += ["-fpch-instantiate-templates", wrapper, "-o", f"{LINT}/{host}.pch", "-MD", "-MF", f"{LINT}/{host}.pch.d"]
        lines.append(f"build {LINT}/{host}.pch: pch {wrapper} | {clang}\n"
                     f"  dir = {entry['directory']}\n  cmd = {ninja_quote(cmd)}")
    lines.append(f"build {PLUGIN}: plugin {HERE}/matcher_plugin.cpp | {clang}\n  cmd = {ninja_quote(plugin_command())}")
    outputs = []
    text_inputs = " ".join(os.path.join(HERE, s) for s in ("header_text.py", "edge_output.py"))
    per_target = {}
    for t in texts:
        number = per_target[t["target"]] = per_target.get(t["target"], -1) + 1
        # Included, not force-included, so that clang reads the text and no
        # precompiled header beside it.
        text = f"{LINT}/{t['host']}.text.cpp"
        write_if_changed(text, f'#include "{t["header"]}"\n')
        out = f"{LINT}/header_texts/{t['target']}.{number}.txt"
        lines.append(f"build {out}: text {text} | {clang} {text_inputs}\n"
                     f"  dir = {t['directory']}\n  root = {ROOT}\n  target = {t['target']}\n"
                     f"  cmd = {ninja_quote([CLANG] + t['clang'])}")
        outputs.append(out)
    touched = touched_sources()
    for s in sources:
        out = f"{LINT}/checks/{s['target']}/{shown(s['source'])}"
        pch = f" {LINT}/{s['pch']}.pch" if s["pch"] else ""
        build = " ".join(shlex.quote(a) for a in s["build"])
        plugin = [f"-fplugin={PLUGIN}", f"-fplugin-arg-matcher_plugin-{matchers}"]
        lines.append(f"build {out}.txt: parse {s['source']} | {matchers} {PLUGIN} {clang} {parse_inputs}{pch}\n"
                     f"  dir = {s['directory']}\n  root = {ROOT}\n  cmd = {ninja_quote([CLANG] + s['clang'])}\n"
                     f"  plugin = {ninja_quote(plugin)}\n  why = {ninja_quote([s['group'], s['batch'], build])}")
        outputs.append(f"{out}.txt")
        if s["source"] in touched:
            lines.append(f"build {out}.tidy: check {s['source']} | {tidy_configs(s['source'])} {clang_tidy} "
                         f"{tidy_inputs}{pch}\n"
                         f"  dir = {s['directory']}\n  script = {HERE}/tidy_source.py\n  root = {ROOT}\n"
                         f"  cmd = {ninja_quote([CLANG_TIDY, '--'] + s['clang'])}")
            outputs.append(f"{out}.tidy")
    return "\n".join(lines) + "\n", outputs


def run_checks():
    """Runs the ninja file. Stopped (make test stops the checks it runs beside
    its tests when it may not raise their priority), it stops ninja, which
    stops its edges and keeps what they finished for the next run."""
    checks = subprocess.Popen(["ninja", "--quiet", "-C", LINT, "-j", str(JOBS)], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)

    def stop(signum, _frame):
        checks.terminate()
        checks.wait()
        sys.exit(128 + signum)

    signal.signal(signal.SIGTERM, stop)
    output = checks.communicate()[0]
    return checks.returncode, output


def main():
    if not (CLANG and CLANG_TIDY):
        sys.exit("lint: clang++ and clang-tidy are needed on the path (scripts/setup.sh installs them)")
    with open(os.path.join(BUILD, "compile_commands.json")) as f:
        sources, hosts, texts = checked_sources(json.load(f))
    os.makedirs(LINT, exist_ok=True)
    matchers = os.path.join(LINT, "class_rules.matchers")
    write_if_changed(matchers, "\n".join([PUBLIC_DATA] + member_rules(tidy_config())) + "\n")
    text, outputs = ninja_file(sources, hosts, texts, matchers)
    for out in outputs:
        os.makedirs(os.path.dirname(out), exist_ok=True)
    write_if_changed(os.path.join(LINT, "build.ninja"), text)
    returncode, output = run_checks()
    if returncode != 0:
        sys.exit(f"lint: the parsing checks did not run:\n{output[-3000:]}")
    findings = set()
    for out in outputs:
        with open(out) as f:
            findings.update(shown_finding(line) for line in f.read().splitlines())
    for line in sorted(findings):
        print(line)
    tidied = sum(o.endswith(".tidy") for o in outputs)
    print(f"lint: {len(outputs) - tidied - len(texts)} units parsed, {tidied} touched sources through clang-tidy, "
          f"{len(texts)} targets' precompiled header texts: "
          f"{str(len(findings)) + ' findings' if findings else 'no findings'}", file=sys.stderr)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
