#!/usr/bin/env python3
"""List the private names repeated between the files of one folder.

    python3 tools/private_names.py src

The .cpp files of a folder are compiled together in batches (the unity build
of CMakeLists.txt), so what a file keeps private (the names declared in its
anonymous namespaces, and its `static` functions and variables at file scope)
shares one scope with the files beside it in the batch: a helper repeated
under the same name in two files of a folder may bind a call to the other
file's helper, depending on which files fall into one batch. The script
reads every .cpp file of each folder below the root (not its subfolders
together: each folder is its own set) and prints each private name that more
than one file of a folder declares, with the files and lines.

A macro a .cpp file defines reaches the files after it in its batch as
well: each one must be undefined (#undef) before the file ends, and the
script lists those that are not.

Exit status: 0 when no private name is repeated and no macro is left
defined, 1 otherwise, 2 on bad use.
"""

import os
import re
import sys

IDENT = re.compile(r"[A-Za-z_]\w*")
KEYWORDS = {
    "const", "constexpr", "consteval", "constinit", "inline", "static", "thread_local", "volatile", "mutable",
    "extern", "unsigned", "signed", "long", "short", "int", "char", "bool", "double", "float", "void", "auto",
    "struct", "class", "union", "enum", "typename", "template", "noexcept", "override", "final", "return",
    "operator", "decltype", "std", "size_t", "nodiscard", "maybe_unused", "noreturn",
}


def strip(text):
    """The text with comments, string and character literals and preprocessor
    lines blanked (newlines kept, so line numbers stay)."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "/" and text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        if c == "R" and text.startswith('R"', i):
            open_paren = text.find("(", i + 2)
            if open_paren > 0:
                delim = text[i + 2:open_paren]
                end = text.find(")" + delim + '"', open_paren)
                end = n if end < 0 else end + len(delim) + 2
                out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:end]))
                i = end
                continue
        if c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + c)
            i = j + 1
            continue
        if c == "\n":
            at_line_start = True
        elif not c.isspace():
            at_line_start = False
        out.append(c)
        i += 1
    return "".join(out)


def skip_block(text, i):
    """From the index of an opening brace, the index after its closing one."""
    depth = 0
    while i < len(text):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def drop_templates(head):
    """A declaration without its template headers and attributes."""
    head = re.sub(r"\[\[[^\]]*\]\]", " ", head)
    while True:
        match = re.match(r"\s*template\s*<", head)
        if not match:
            return head
        depth, i = 1, match.end()
        while i < len(head) and depth:
            depth += {"<": 1, ">": -1}.get(head[i], 0)
            i += 1
        head = head[i:]


def declared_name(head):
    """The name a declaration at namespace scope declares, or None."""
    head = drop_templates(head).strip()
    if not head or head.startswith(("using namespace", "static_assert", "namespace", "friend", "extern \"")):
        return None
    match = re.match(r"(?:typedef\s.*\b(\w+)\s*$)", head, re.S)
    if match:
        return match.group(1)
    match = re.match(r"using\s+(\w+)\s*=", head)
    if match:
        return match.group(1)
    match = re.match(r"(?:struct|class|union|enum(?:\s+(?:class|struct))?)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)", head)
    if match and "(" not in head.split(match.group(1), 1)[0]:
        # struct X { ... }, struct X; (a variable of type "struct X" is not
        # written in this code).
        return match.group(1)
    # A function: the name before the first parenthesis outside any angle
    # brackets or initialiser; a variable: the name before = { [ or the end.
    depth = 0
    for i, c in enumerate(head):
        if c == "<":
            depth += 1
        elif c == ">":
            depth = max(0, depth - 1)
        elif depth == 0 and c in "=({[;":
            before = head[:i].rstrip()
            if before.endswith(")") and c == "(":
                continue
            names = [w for w in IDENT.findall(before) if w not in KEYWORDS]
            if before.rstrip().endswith(">"):
                # operator() of a template type, or a variable of a template
                # type: the name follows; nothing to take here.
                return None
            if re.search(r"\boperator\b", before):
                return None
            return names[-1] if names else None
    names = [w for w in IDENT.findall(head) if w not in KEYWORDS]
    return names[-1] if names else None


def private_names(text):
    """(name, line, aliased type or None) of each private declaration of one
    file."""
    clean = strip(text)
    found = []

    def line_of(index):
        return clean.count("\n", 0, index) + 1

    def scan(start, end, anonymous):
        i = start
        head_start = i
        while i < end:
            c = clean[i]
            if c == ";":
                head = clean[head_start:i]
                take(head, head_start, anonymous)
                i += 1
                head_start = i
                continue
            if c == "{":
                head = clean[head_start:i]
                stripped = head.strip()
                match = re.fullmatch(r"(?:inline\s+)?namespace\s*(\w*(?:::\w+)*)", stripped)
                close = skip_block(clean, i)
                if match:
                    scan(i + 1, close - 1, anonymous or match.group(1) == "")
                elif re.fullmatch(r"extern\s*\"[^\"]*\"", stripped) or stripped == 'extern ""':
                    scan(i + 1, close - 1, anonymous)
                else:
                    take(head, head_start, anonymous)
                    # A definition ends at its brace, or at the ; right after
                    # it (a struct, an initialised variable).
                    tail = re.match(r"\s*;", clean[close:end])
                    i = close + (tail.end() if tail else 0)
                    head_start = i
                    continue
                i = close
                head_start = i
                continue
            i += 1

    def take(head, at, anonymous):
        stripped = head.strip()
        if not stripped:
            return
        is_static = re.match(r"\s*(?:template\s*<[^{;]*>\s*)?(?:\[\[[^\]]*\]\]\s*)*(?:inline\s+)?static\b", head)
        if not anonymous and not is_static:
            return
        # A static member defined out of its class (Type Class::name) is
        # not private.
        name = declared_name(head)
        if not name:
            return
        if re.search(r"::\s*~?" + re.escape(name) + r"\b", head):
            return
        offset = head.find(name)
        # An alias is kept with what it names: the same alias in two files
        # names one type and cannot bind anything else.
        alias = re.match(r"\s*using\s+\w+\s*=\s*(.*\S)\s*$", head, re.S)
        found.append((name, line_of(at + max(offset, 0)), alias.group(1) if alias else None))

    scan(0, len(clean), False)
    return found


DEFINE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)", re.M)
UNDEF = re.compile(r"^[ \t]*#[ \t]*undef[ \t]+(\w+)", re.M)


def macros_left(text):
    """(macro, line) of each macro defined and not undefined after it."""
    left = []
    for match in DEFINE.finditer(text):
        name = match.group(1)
        later = [u for u in UNDEF.finditer(text, match.end()) if u.group(1) == name]
        if not later:
            left.append((name, text.count("\n", 0, match.start()) + 1))
    return left


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print("usage: private_names.py <source folder>", file=sys.stderr)
        return 2
    root = argv[1]
    repeats = 0
    folders = 0
    for folder, _, names in sorted(os.walk(root)):
        sources = sorted(n for n in names if n.endswith(".cpp"))
        if not sources:
            continue
        folders += 1
        where = {}
        aliases = {}
        for name in sources:
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as text:
                content = text.read()
                for macro, line in macros_left(content):
                    repeats += 1
                    print(f"macro {macro} defined and not undefined: {os.path.relpath(path, root)}:{line}")
                seen = set()
                for symbol, line, aliased in private_names(content):
                    if symbol in seen:
                        continue  # overloads in one file are that file's business
                    seen.add(symbol)
                    where.setdefault(symbol, []).append(f"{os.path.relpath(path, root)}:{line}")
                    aliases.setdefault(symbol, set()).add(aliased)
        for symbol in sorted(where):
            if len(where[symbol]) > 1 and (None in aliases[symbol] or len(aliases[symbol]) > 1):
                repeats += 1
                print(f"private name {symbol} in {len(where[symbol])} files of "
                      f"{os.path.relpath(folder, root)}: " + ", ".join(where[symbol]))
    if repeats:
        print(f"{repeats} private name(s) repeated in a folder, or macro(s) left defined, in {root}")
        return 1
    print(f"no private name repeated in the {folders} folders of {root}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
