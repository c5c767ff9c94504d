#!/usr/bin/env python3
"""Turns clang-tidy's member renames (readability-identifier-naming, exported
from every translation unit) into one set of edits for clang-apply-replacements:
each declaration once with the union of the uses every unit saw, without the
classes left out by name, without plain records' fields when those keep their
names, and without any rename that would clash with a name already in reach.

Usage: plan.py --root SRC --fixes merged.yaml --out DIR [--exclude-class NAME]...
               [--records keep|rename]
Writes DIR/apply/members.yaml (the edits), DIR/renames.tsv (one line per
rename) and DIR/report.txt (also printed). Exits 0 when the plan holds no
conflict it could not sort out, 1 otherwise (the plan is still written).
"""

import argparse
import collections
import os
import re
import sys

import yaml

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cpp_outline import Outline, blank_non_code  # noqa: E402

MESSAGE = re.compile(
    r"invalid case style for (?:(private|protected|public) )?member '([^']+)'(?:; (cannot be fixed.*))?$")
PROJECT_DIRS = ("src", "tests", "bench", "fuzz")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


class Member:
    def __init__(self, path, offset, old, access):
        self.path = path
        self.offset = offset
        self.old = old
        self.new = None
        self.access = access or "public"
        self.replacements = set()
        self.unfixable = None
        self.record = None
        self.skip = None  # why it is left as it is, or None

    def where(self, outlines):
        return "%s:%d" % (outlines.rel(self.path), outlines.get(self.path).line_of(self.offset))


class Outlines:
    """Outlines of the project's files, made once each. Files are read as
    Latin-1, one character a byte, because clang-tidy's offsets count bytes."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.cache = {}
        self._records_by_name = None

    def rel(self, path):
        return os.path.relpath(path, self.root)

    def in_project(self, path):
        rel = self.rel(path)
        return rel.split(os.sep, 1)[0] in PROJECT_DIRS and not rel.startswith("..")

    def get(self, path):
        if path not in self.cache:
            with open(path, encoding="latin-1") as f:
                self.cache[path] = Outline(f.read())
        return self.cache[path]

    def project_files(self):
        for d in PROJECT_DIRS:
            for base, _, files in os.walk(os.path.join(self.root, d)):
                for name in sorted(files):
                    if name.endswith(SOURCE_SUFFIXES):
                        yield os.path.join(base, name)

    def records_named(self, name):
        """Every record of that simple name in the project: (path, scope)."""
        if self._records_by_name is None:
            self._records_by_name = collections.defaultdict(list)
            head = re.compile(r"\b(?:class|struct|union)\s+([A-Za-z_]\w*)[^;{()]*\{")
            for path in self.project_files():
                with open(path, encoding="latin-1") as f:
                    text = f.read()
                if not head.search(text):
                    continue
                for s in self.get(path).scopes:
                    if s.kind == "record" and s.name:
                        self._records_by_name[s.name].append((path, s))
        return self._records_by_name.get(name, [])


def load_members(fixes_path, outlines, notes):
    members = {}
    with open(fixes_path, encoding="utf-8") as f:
        doc = yaml.load(f, Loader=yaml.CSafeLoader) or {}
    outside = 0
    for diag in doc.get("Diagnostics") or []:
        if diag.get("DiagnosticName") != "readability-identifier-naming":
            continue
        msg = diag["DiagnosticMessage"]
        m = MESSAGE.match(msg["Message"])
        if not m:
            notes.append("unread message: " + msg["Message"])
            continue
        path = os.path.realpath(msg["FilePath"])
        if not outlines.in_project(path):
            continue
        key = (path, msg["FileOffset"])
        member = members.get(key)
        if member is None:
            member = members[key] = Member(path, msg["FileOffset"], m.group(2), m.group(1))
        if m.group(3):
            member.unfixable = m.group(3)
        for r in msg.get("Replacements") or []:
            rpath = os.path.realpath(r["FilePath"])
            if not outlines.in_project(rpath):
                outside += 1
                continue
            member.replacements.add((rpath, r["Offset"], r["Length"], r["ReplacementText"]))
            if rpath == path and r["Offset"] == member.offset:
                member.new = r["ReplacementText"]
    if outside:
        notes.append("%d uses outside the project's folders (generated code) left alone" % outside)
    dropped = collections.Counter()
    for member in members.values():
        for r in list(member.replacements):
            why = odd_edit(member, r, outlines)
            if why:
                member.replacements.discard(r)
                dropped[why] += 1
    for why, n in sorted(dropped.items()):
        notes.append("%d edits dropped: %s" % (n, why))
    return list(members.values())


def odd_edit(member, replacement, outlines):
    """Why clang-tidy's edit is not one to make, or None.

    clang-tidy 14 also "renames" the names of a structured binding over a
    renamed class (`auto [a, b] = rec;` becomes `auto [x_, y_] = rec;`), and
    an edit must replace the old name itself."""
    path, offset, length, _ = replacement
    o = outlines.get(path)
    if o.text[offset:offset + length] != member.old:
        return "the text there is not the old name"
    if in_structured_binding(o.code, offset):
        return "a name of a structured binding, not the member"
    return None


def in_structured_binding(code, offset):
    i = offset - 1
    while i >= 0 and (code[i].isalnum() or code[i] in "_, \t\n"):
        i -= 1
    if i < 0 or code[i] != "[":
        return False
    return re.search(r"\bauto\s*(&|&&)?\s*$", code[max(0, i - 40):i]) is not None


def wanted_name(old):
    return re.sub(r"_+", "_", old.strip("_")).lower() + "_"


def classify(members, outlines, excluded, records_policy):
    by_record = collections.defaultdict(list)
    for m in members:
        rec = outlines.get(m.path).innermost(m.offset, ("record",))
        m.record = rec
        if rec is None:
            m.skip = "no class found around the declaration"
            continue
        by_record[(m.path, rec.start)].append(m)
    plain = {}
    for (path, _), group in by_record.items():
        rec = group[0].record
        o = outlines.get(path)
        is_plain = plain_shape(outlines, path, rec) and all(m.access == "public" for m in group)
        plain[(path, rec.start)] = is_plain
        for m in group:
            if rec.name in excluded or rec.qualified_name() in excluded:
                m.skip = "class %s is left out" % rec.qualified_name()
            elif is_plain and records_policy == "keep":
                m.skip = "field of a plain record (an aggregate): keeps its name"
            elif m.unfixable:
                m.skip = "clang-tidy: " + m.unfixable
            elif m.new is None:
                m.skip = "clang-tidy gave no edit for the declaration"
    return by_record, plain


def plain_shape(outlines, path, rec, depth=0):
    """A plain record, an aggregate as C++ has it: public data only, no
    constructor, nothing virtual, no base but other plain records (a test
    fixture is a class with state); and no Q_OBJECT, no destructor (a guard
    is a class with state too)."""
    o = outlines.get(path)
    if (o.is_qobject(rec) or o.has_non_public_section(rec) or o.has_virtuals(rec)
            or o.has_constructor_or_destructor(rec)):
        return False
    for base in rec.bases():
        found = outlines.records_named(base)
        if depth > 8 or not found or not all(plain_shape(outlines, p, r, depth + 1) for p, r in found):
            return False
    return True


def qualified_use(code, offset):
    i = offset - 1
    while i >= 0 and code[i].isspace():
        i -= 1
    return code[max(0, i - 1):i + 1] in ("->", "::") or (i >= 0 and code[i] == ".")


def function_head_start(code, body_start):
    """Where the declaration ending in the block at body_start begins: after
    the previous `;`, `{` or `}` outside brackets. A braced initialiser in a
    constructor's list (`a_{1}`) belongs to the head."""
    depth = 0
    i = body_start - 1
    while i >= 0:
        c = code[i]
        if c in ")]":
            depth += 1
        elif c in "([":
            if depth == 0:
                return i + 1
            depth -= 1
        elif c == "}":
            opening = matching_open_brace(code, i)
            j = opening - 1
            while j >= 0 and code[j].isspace():
                j -= 1
            if depth == 0 and not (j >= 0 and (code[j].isalnum() or code[j] in "_>")):
                return i + 1
            i = opening
        elif c in ";{" and depth == 0:
            return i + 1
        i -= 1
    return 0


def matching_open_brace(code, close):
    depth = 0
    for i in range(close, -1, -1):
        if code[i] == "}":
            depth += 1
        elif code[i] == "{":
            depth -= 1
            if depth == 0:
                return i
    return 0


def function_around(o, offset):
    """(head start, body) of the function whose body or head (a constructor's
    initialiser list, say) holds offset, or None."""
    body = o.outermost_code(offset)
    if body is not None:
        return function_head_start(o.code, body.start), body
    for s in o.scopes:
        if s.kind == "code" and s.start > offset and (s.parent is None or s.parent.kind != "code"):
            head = function_head_start(o.code, s.start)
            return (head, s) if head <= offset else None
    return None


class ClashFinder:
    """Whether a new name is already in reach where the member is declared or
    used: in its class or a base, in a class of a use, or in the function
    (parameters included) of a use that names the member without `.`, `->`
    or `::`."""

    def __init__(self, outlines):
        self.outlines = outlines
        self._macro_bodies = None
        self._unseen = None

    def record_has(self, path, rec, name, seen):
        key = (path, rec.start)
        if key in seen:
            return None
        seen.add(key)
        o = self.outlines.get(path)
        if o.has_token(name, rec.start + 1, rec.end):
            return "'%s' is already a name in %s (%s:%d)" % (
                name, rec.qualified_name(), self.outlines.rel(path), o.line_of(rec.start))
        for base in rec.bases():
            for bpath, brec in self.outlines.records_named(base):
                found = self.record_has(bpath, brec, name, seen)
                if found:
                    return found + ", a base of " + rec.qualified_name()
        return None

    def class_named_has(self, cls, name, seen):
        for path, rec in self.outlines.records_named(cls):
            found = self.record_has(path, rec, name, seen)
            if found:
                return found
        return None

    def macro_uses(self, m):
        """A use inside a macro's body makes clang-tidy skip the member in
        that unit without a word, while other units rename it. Such a use is
        a member access in the body (`.name`, `->name`, `::name`), or the
        bare name in a macro expanded where the member is in use."""
        if self._macro_bodies is None:
            self._macro_bodies = []
            define = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)((?:[^\n]*\\\n)*[^\n]*)", re.M)
            for path in self.outlines.project_files():
                with open(path, encoding="latin-1") as f:
                    text = f.read()
                for d in define.finditer(text):
                    self._macro_bodies.append((path, text.count("\n", 0, d.start()) + 1, d.group(1),
                                               blank_non_code(d.group(2))))
        bare = re.compile(r"(?<!\w)" + re.escape(m.old) + r"(?!\w)")
        access = re.compile(r"(\.|->|::)\s*" + re.escape(m.old) + r"(?!\w)")
        files = {m.path} | {r[0] for r in m.replacements}
        for path, line, macro, body in self._macro_bodies:
            if not bare.search(body):
                continue
            invoked = re.compile(r"(?<!\w)" + macro + r"\s*\(")
            if access.search(body) or any(invoked.search(self.outlines.get(f).code) for f in files):
                return "'%s' is named in the body of macro %s (%s:%d)" % (
                    m.old, macro, self.outlines.rel(path), line)
        return None

    def unseen_uses(self, name):
        """Places clang-tidy 14 does not rename a member at: a designated
        initialiser (`.name = `) and offsetof(T, name)."""
        if self._unseen is None:
            self._unseen = collections.defaultdict(list)
            designator = re.compile(r"[{,]\s*\.([A-Za-z_]\w*)\s*[={]")
            offsetof = re.compile(r"\boffsetof\s*\([^,()]*,\s*([A-Za-z_]\w*)")
            for path in self.outlines.project_files():
                o = self.outlines.get(path)
                for what, pattern in (("designated initialiser", designator), ("offsetof", offsetof)):
                    for m in pattern.finditer(o.code):
                        self._unseen[m.group(1)].append((what, path, o.line_of(m.start(1))))
        for what, path, line in self._unseen.get(name, []):
            return "'%s' may be named by a %s at %s:%d, which clang-tidy does not rename" % (
                name, what, self.outlines.rel(path), line)
        return None

    def clash(self, m):
        seen = set()
        found = (self.record_has(m.path, m.record, m.new, seen) or self.macro_uses(m)
                 or self.unseen_uses(m.old))
        if found:
            return found
        for path, offset, _, _ in sorted(m.replacements):
            if (path, offset) == (m.path, m.offset):
                continue
            o = self.outlines.get(path)
            rec = o.innermost(offset, ("record",))
            if rec is not None:
                found = self.record_has(path, rec, m.new, seen)
                if found:
                    return found
            if qualified_use(o.code, offset):
                continue
            around = function_around(o, offset)
            if around is None:
                continue
            head, body = around
            at = o.find_token(m.new, head, body.end)
            if at is not None:
                return "'%s' is already a name in the function using it at %s:%d" % (
                    m.new, self.outlines.rel(path), o.line_of(at))
            if body.owner_class:
                found = self.class_named_has(body.owner_class, m.new, seen)
                if found:
                    return found
        return None


def find_conflicts(members, outlines):
    """A place edited for two members (a template reading the same field of
    two classes, say) can take one name only: a member sharing a place with
    one left as it is, or with another one, is left as it is too, and so on
    until nothing changes."""
    at = collections.defaultdict(set)
    for m in members:
        for path, offset, _, _ in m.replacements:
            at[(path, offset)].add(m)
    changed = True
    while changed:
        changed = False
        for (path, offset), ms in at.items():
            if len(ms) < 2 or all(m.skip for m in ms):
                continue
            for m in ms:
                if m.skip is None:
                    others = ", ".join(sorted("%s::%s" % (x.record.qualified_name() if x.record else "?", x.old)
                                              for x in ms if x is not m))
                    m.skip = "clash: the edit at %s:%d is also one of %s" % (
                        outlines.rel(path), outlines.get(path).line_of(offset), others)
                    changed = True


def add_property_edits(m, outlines):
    """A Q_PROPERTY naming the member (MEMBER x) is read by moc, not by the
    compiler: clang-tidy does not see it, so its name is changed here."""
    o = outlines.get(m.path)
    rec = m.record
    for p in re.finditer(r"\bQ_PROPERTY\s*\(([^)]*)\)", o.text[rec.start:rec.end]):
        for mm in re.finditer(r"\bMEMBER\s+(\w+)", p.group(1)):
            if mm.group(1) == m.old:
                off = rec.start + p.start(1) + mm.start(1)
                m.replacements.add((m.path, off, len(m.old), m.new))


def read_error_lines(path, outlines):
    """(file, line) of each error clang reported in a unit: a source that
    parses only inside its unity batch (a type from a neighbour), say."""
    lines = set()
    if not path or not os.path.exists(path):
        return lines
    pattern = re.compile(r"^(/[^:]+):(\d+):\d+: error: ")
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = pattern.match(line)
            if m and outlines.in_project(os.path.realpath(m.group(1))):
                lines.add((os.path.realpath(m.group(1)), int(m.group(2))))
    return lines


def edits_on_error_lines(chosen, error_lines, outlines, notes):
    """Where clang could not parse an expression it saw no member in it, so
    the uses on such a line are renamed from the text: a bare old name on a
    line of a member function of the member's class (or a derived one) that
    clang-tidy left. A name after `.` or `->` there is only listed."""
    by_class = collections.defaultdict(dict)
    for m in chosen:
        by_class[m.record.name][m.old] = m
    done = {(p, off) for m in chosen for p, off, _, _ in m.replacements}
    ident = re.compile(r"[A-Za-z_]\w*")
    for path, line in sorted(error_lines):
        o = outlines.get(path)
        start = o._line_starts[line - 1]
        end = o._line_starts[line] if line < len(o._line_starts) else len(o.code)
        around = function_around(o, start)
        if around is None:
            continue
        rec = o.innermost(start, ("record",))
        owner = rec.name if rec is not None else around[1].owner_class
        if not owner:
            continue
        names = {}
        for cls in [owner] + [b for p, r in outlines.records_named(owner) for b in r.bases()]:
            for old, m in by_class.get(cls, {}).items():
                names.setdefault(old, m)
        head_start, body = around
        for t in ident.finditer(o.code, start, end):
            m = names.get(t.group())
            if m is None or (path, t.start()) in done:
                continue
            if o.has_token(m.old, head_start, body.start):
                continue  # a parameter of that name
            where = "%s:%d" % (outlines.rel(path), line)
            if qualified_use(o.code, t.start()):
                notes.append("%s: '%s' after . or -> on a line clang could not parse: check it" % (where, m.old))
                continue
            m.replacements.add((path, t.start(), len(m.old), m.new))
            notes.append("%s: '%s' renamed from the text (clang could not parse the line)" % (where, m.old))


def write_edits(chosen, out_dir):
    apply_dir = os.path.join(out_dir, "apply")
    os.makedirs(apply_dir, exist_ok=True)
    for f in os.listdir(apply_dir):
        os.remove(os.path.join(apply_dir, f))
    diags = []
    for m in chosen:
        diags.append({
            "DiagnosticName": "readability-identifier-naming",
            "DiagnosticMessage": {
                "Message": "member '%s' becomes '%s'" % (m.old, m.new),
                "FilePath": m.path,
                "FileOffset": m.offset,
                "Replacements": [
                    {"FilePath": p, "Offset": off, "Length": ln, "ReplacementText": t}
                    for p, off, ln, t in sorted(m.replacements)
                ],
            },
            "Level": "Warning",
            "BuildDirectory": out_dir,
        })
    if diags:
        with open(os.path.join(apply_dir, "members.yaml"), "w", encoding="utf-8") as f:
            yaml.dump({"MainSourceFile": "", "Diagnostics": diags}, f, Dumper=yaml.CSafeDumper,
                      allow_unicode=True, width=1 << 20)


def census(outlines, renamed, members, excluded):
    """Fields found in the text, not renamed and not named `name_`: what
    clang-tidy did not report (declared by a macro, say) and what is kept."""
    reported = {(m.path, m.record.start if m.record else -1, m.old) for m in members}
    done = {(m.path, m.record.start, m.old) for m in renamed}
    left = collections.defaultdict(list)
    for path in outlines.project_files():
        o = outlines.get(path)
        for rec in o.scopes:
            if rec.kind != "record":
                continue
            for name in o.field_names(rec):
                if name.endswith("_") or (path, rec.start, name) in done:
                    continue
                if (path, rec.start, name) in reported:
                    continue
                if rec.name in excluded:
                    continue
                left[(outlines.rel(path), o.line_of(rec.start), rec.qualified_name())].append(name)
    return left


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--fixes", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--exclude-class", action="append", default=[])
    ap.add_argument("--records", choices=("keep", "rename"), default="keep")
    ap.add_argument("--errors", help="clang-tidy's error lines, file:line:col: error: ...")
    args = ap.parse_args()

    outlines = Outlines(args.root)
    notes = []
    members = load_members(args.fixes, outlines, notes) if os.path.getsize(args.fixes) else []
    excluded = set(args.exclude_class)
    by_record, plain = classify(members, outlines, excluded, args.records)

    finder = ClashFinder(outlines)
    chosen = [m for m in members if m.skip is None]
    # Two members of one class that would get one name.
    by_new = collections.defaultdict(list)
    for m in chosen:
        by_new[(m.path, m.record.start, m.new)].append(m)
    for group in by_new.values():
        if len(group) > 1:
            for m in group:
                m.skip = "'%s' and '%s' would both become '%s'" % (group[0].old, group[1].old, m.new)
    chosen = [m for m in chosen if m.skip is None]
    for m in chosen:
        found = finder.clash(m)
        if found:
            m.skip = "clash: " + found
    chosen = [m for m in chosen if m.skip is None]
    find_conflicts(members, outlines)
    chosen = [m for m in chosen if m.skip is None]
    edits_on_error_lines(chosen, read_error_lines(args.errors, outlines), outlines, notes)
    for m in chosen:
        add_property_edits(m, outlines)
        if m.new != wanted_name(m.old):
            notes.append("%s: clang-tidy names '%s' '%s', not '%s'" % (
                m.where(outlines), m.old, m.new, wanted_name(m.old)))
    write_edits(chosen, os.path.abspath(args.out))

    lines = []
    per_class = collections.Counter()
    for m in chosen:
        per_class[(outlines.rel(m.path), m.record.qualified_name())] += 1
    with open(os.path.join(args.out, "renames.tsv"), "w", encoding="utf-8") as f:
        for m in sorted(chosen, key=lambda x: (x.path, x.offset)):
            f.write("%s\t%s\t%s\t%s\t%d uses\n" % (m.where(outlines), m.record.qualified_name(), m.old, m.new,
                                                    len(m.replacements) - 1))
    lines.append("Renamed: %d members in %d classes, %d edits" % (
        len(chosen), len(per_class), sum(len(m.replacements) for m in chosen)))
    for (path, cls), n in sorted(per_class.items()):
        lines.append("  %4d  %s  (%s)" % (n, cls, path))

    skipped = [m for m in members if m.skip]
    kinds = collections.Counter()
    for m in skipped:
        kinds[m.skip.split(":")[0] if m.skip.startswith(("clash", "clang-tidy")) else m.skip] += 1
    lines.append("Left as they are: %d members" % len(skipped))
    for kind, n in sorted(kinds.items(), key=lambda kv: -kv[1]):
        lines.append("  %4d  %s" % (n, kind))
    plain_groups = collections.defaultdict(list)
    for m in skipped:
        if m.skip.startswith("field of a plain record"):
            plain_groups[(outlines.rel(m.path), m.record.qualified_name())].append(m.old)
    if plain_groups:
        lines.append("Plain records keeping their field names: %d records, %d fields" % (
            len(plain_groups), sum(len(v) for v in plain_groups.values())))
        for (path, cls), names in sorted(plain_groups.items()):
            lines.append("  %s (%s): %s" % (cls, path, " ".join(names)))
    problems = [m for m in skipped if not m.skip.startswith(("field of a plain record", "class "))]
    if problems:
        lines.append("Not renamed, needing a hand (%d):" % len(problems))
        for m in sorted(problems, key=lambda x: (x.path, x.offset)):
            cls = m.record.qualified_name() if m.record else "?"
            lines.append("  %s  %s::%s -> %s: %s" % (m.where(outlines), cls, m.old, m.new or "?", m.skip))
    left = census(outlines, chosen, members, excluded)
    if left:
        lines.append("Fields clang-tidy did not report, left as they are (%d; read from the text):" % sum(
            len(v) for v in left.values()))
        for (path, line, cls), names in sorted(left.items()):
            lines.append("  %s:%d %s: %s" % (path, line, cls, " ".join(names)))
    for n in notes:
        lines.append("Note: " + n)
    report = "\n".join(lines) + "\n"
    with open(os.path.join(args.out, "report.txt"), "w", encoding="utf-8") as f:
        f.write(report)
    sys.stdout.write(report)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
