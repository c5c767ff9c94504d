"""A light outline of a C++ file: where its classes, namespaces and function
bodies start and end, read from the text alone.

clang-tidy says which declaration a rename is for and where its uses are, but
not which class holds it, how that class is shaped or which other names are in
reach at a use. The project's files are regular enough (one class per header,
braces balanced, no macros that open or close scopes) for a brace walk over
the text with comments, literals and preprocessor lines blanked out.
"""

import bisect
import re

IDENT = re.compile(r"[A-Za-z_]\w*")
RECORD_HEAD = re.compile(
    r"(?:^|[\s;}])(?:template\s*<[^{};]*>\s*)?(?:typedef\s+)?(class|struct|union)\b"
    r"(?:\s+alignas\s*\([^)]*\))?"
    r"(?:\s+([A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*))?"
    r"(?:\s+final)?\s*(?::([^{;]*))?$",
    re.S,
)
NAMESPACE_HEAD = re.compile(r"(?:^|[\s;}])(?:inline\s+)?namespace\b[\w:\s]*$|extern\s*$")
ENUM_HEAD = re.compile(r"(?:^|[\s;}])enum\b[^{;]*$")
QUALIFIED_FUNCTION = re.compile(r"([A-Za-z_]\w*)\s*::\s*~?\s*[A-Za-z_]\w*\s*\(")


def blank_non_code(text):
    """The text with comments, string and character literals and preprocessor
    lines replaced by spaces (newlines kept), so offsets stay valid."""
    out = list(text)
    n = len(text)
    i = 0
    line_start = True

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if line_start and c in " \t":
            i += 1
            continue
        if line_start and c == "#":
            j = i
            while j < n:
                if text[j] == "\n" and text[j - 1] != "\\":
                    break
                j += 1
            blank(i, j)
            i = j
            continue
        line_start = c == "\n"
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + raw.group(1) + '"', i + raw.end())
            j = n if end < 0 else end + len(raw.group(1)) + 2
            blank(i, j)
            i = j
            continue
        if c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i, min(j + 1, n))
            i = j + 1
            continue
        i += 1
    return "".join(out)


class Scope:
    """A brace block: a record (class, struct, union), a namespace, an enum,
    or code (a function body, a lambda, an initialiser)."""

    def __init__(self, kind, start, parent, name="", keyword="", bases_text=""):
        self.kind = kind
        self.start = start  # offset of "{"
        self.end = None  # offset of the matching "}"
        self.parent = parent
        self.name = name
        self.keyword = keyword
        self.bases_text = bases_text
        self.owner_class = ""  # for an out-of-line member function body: its class

    def qualified_name(self):
        names = []
        s = self
        while s is not None:
            if s.kind in ("record", "namespace") and s.name:
                names.append(s.name)
            elif s.kind == "record":
                names.append("(anonymous)")
            s = s.parent
        return "::".join(reversed(names))

    def bases(self):
        out = []
        for part in split_top_level(self.bases_text, ","):
            words = [w for w in IDENT.findall(re.sub(r"<.*", "", part))
                     if w not in ("public", "protected", "private", "virtual")]
            if words:
                out.append(words[-1])
        return out


def split_top_level(text, sep):
    parts, depth, cur = [], 0, []
    for c in text:
        if c in "<([{":
            depth += 1
        elif c in ">)]}":
            depth -= 1
        if c == sep and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(c)
    parts.append("".join(cur))
    return parts


class Outline:
    def __init__(self, text):
        self.text = text
        self.code = blank_non_code(text)
        self.scopes = []
        self._line_starts = [0] + [m.end() for m in re.finditer("\n", text)]
        self._walk()

    def _walk(self):
        code = self.code
        stack = []
        stmt_start = 0
        for i, c in enumerate(code):
            if c == "{":
                head = code[stmt_start:i]
                parent = stack[-1] if stack else None
                scope = self._classify(head, i, parent)
                self.scopes.append(scope)
                stack.append(scope)
                stmt_start = i + 1
            elif c == "}":
                if stack:
                    stack.pop().end = i
                stmt_start = i + 1
            elif c == ";":
                stmt_start = i + 1
            elif c == ":" and stack and stack[-1].kind == "record":
                # An access label ends the statement before it.
                if re.search(r"\b(public|protected|private|signals|slots)\s*$", code[stmt_start:i]):
                    stmt_start = i + 1
        for s in stack:
            s.end = len(code)

    def _classify(self, head, brace, parent):
        in_code = parent is not None and parent.kind == "code"
        m = RECORD_HEAD.search(head)
        if m and not re.search(r"\benum\s+(class|struct)\b", head):
            name = re.sub(r"\s+", "", m.group(2) or "").split("::")[-1]
            return Scope("record", brace, parent, name, m.group(1), m.group(3) or "")
        if ENUM_HEAD.search(head):
            return Scope("enum", brace, parent)
        if not in_code and NAMESPACE_HEAD.search(head):
            m = re.search(r"namespace\s+([\w:]+)", head)
            return Scope("namespace", brace, parent, m.group(1) if m else "")
        scope = Scope("code", brace, parent)
        if not in_code:
            m = QUALIFIED_FUNCTION.search(head)
            if m:
                scope.owner_class = m.group(1)
        return scope

    def innermost(self, offset, kinds):
        best = None
        for s in self.scopes:
            if s.kind in kinds and s.start < offset < s.end:
                if best is None or s.start > best.start:
                    best = s
        return best

    def outermost_code(self, offset):
        """The function body (or other outermost code block) holding offset."""
        best = None
        for s in self.scopes:
            if s.kind == "code" and s.start < offset < s.end:
                p = s.parent
                if p is None or p.kind != "code":
                    best = s
        return best

    def line_of(self, offset):
        return bisect.bisect_right(self._line_starts, offset)

    def find_token(self, name, start=0, end=None):
        end = len(self.code) if end is None else end
        m = re.compile(r"(?<![\w])" + re.escape(name) + r"(?![\w])").search(self.code, start, end)
        return m.start() if m else None

    def has_token(self, name, start=0, end=None):
        return self.find_token(name, start, end) is not None

    def record_body_tokens(self, record):
        """Tokens of the record's own level and its inline function bodies."""
        return set(IDENT.findall(self.code[record.start + 1:record.end]))

    def is_qobject(self, record):
        return re.search(r"\bQ_(OBJECT|GADGET)\b", self.direct_body(record)) is not None

    def direct_body(self, record):
        """The record's body with nested braces' contents removed."""
        parts, depth = [], 0
        seg_start = record.start + 1
        for i in range(record.start + 1, record.end):
            c = self.code[i]
            if c == "{":
                if depth == 0:
                    parts.append(self.code[seg_start:i])
                    parts.append(";")
                depth += 1
            elif c == "}":
                depth -= 1
                if depth == 0:
                    seg_start = i + 1
        parts.append(self.code[seg_start:record.end])
        return " ".join(parts)

    def has_non_public_section(self, record):
        body = self.direct_body(record)
        if re.search(r"\b(private|protected)\s*(\b(Q_)?slots\b\s*)?:", body):
            return True
        if record.keyword == "class":
            # A class is private until its first label.
            first = re.search(r"\S", body)
            return not (first and re.match(r"\s*public\s*:", body))
        return False

    def has_constructor_or_destructor(self, record):
        if not record.name:
            return False
        return re.search(r"(?<![\w:])~?\s*" + re.escape(record.name) + r"\s*\(", self.direct_body(record)) is not None

    def has_virtuals(self, record):
        return re.search(r"\b(virtual|override)\b", self.direct_body(record)) is not None

    def field_names(self, record):
        """Names of what look like non-static data members declared at the
        record's own level (for the census of names left as they are)."""
        names = []
        body = self.direct_body(record)
        body = re.sub(r"\b(public|protected|private)\s*(\b(Q_)?slots\b\s*)?:|\b(signals|Q_SIGNALS)\s*:", ";", body)
        for stmt in body.split(";"):
            s = stmt.strip()
            if not s or re.match(r"(using|typedef|friend|static|template|enum|class|struct|union|"
                                 r"Q_[A-Z_]+|explicit|virtual|inline|constexpr|operator)\b", s):
                continue
            s = re.sub(r"\[\[[^\]]*\]\]", "", s)
            previous = None
            while previous != s:  # template arguments, innermost first
                previous, s = s, re.sub(r"<[^<>{};]*>", " ", s)
            head = re.split(r"=|\{", s, 1)[0]
            # A declaration cut by a braced default argument leaves pieces
            # with unbalanced brackets.
            if ("(" in head or "operator" in head or s.count("(") != s.count(")")
                    or s.startswith((",", ")"))):
                continue
            for k, decl in enumerate(split_top_level(head, ",")):
                decl = re.sub(r"\[[^\]]*\]|:\s*\d+\s*$", "", decl).strip()
                words = IDENT.findall(decl)
                if len(words) >= 2 or (words and k > 0):
                    names.append(words[-1])
        return names
