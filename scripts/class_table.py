#!/usr/bin/env python3
"""Writes docs/classes.md: each class and record of src/ with the file that declares it."""
import glob
import os
import re

os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

CLASS = re.compile(r"^(?:class|struct)\s+([A-Za-z_]\w*)(?:\s+final)?\s*(?::[^{;]*)?\{", re.M)
NS_OPEN = re.compile(r"namespace\s+([a-z_]\w*)\s*\{")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\])*\"|'(?:\\.|[^'\\])*'", re.S)


def namespace_at(text, pos):
    """The namespaces a declaration at pos lies in, by the braces before it."""
    code = COMMENT.sub(lambda m: " " * len(m.group(0)), text[:pos])
    opens = {m.end() - 1: m.group(1) for m in NS_OPEN.finditer(code)}
    stack = []
    for i, c in enumerate(code):
        if c == "{":
            stack.append(opens.get(i))
        elif c == "}" and stack:
            stack.pop()
    return "::".join(n for n in stack if n)


rows = []
for header in sorted(glob.glob("src/**/*.h", recursive=True)):
    text = open(header, encoding="utf-8").read()
    names = []
    for m in CLASS.finditer(text):
        ns = namespace_at(text, m.start())
        name = (ns + "::" if ns else "") + m.group(1)
        if name not in names:
            names.append(name)
    if not names:
        continue
    stem = header[:-2]
    files = f"`{header[4:]}`"
    if os.path.exists(stem + ".cpp"):
        files += f", `{stem[4:]}.cpp`"
    pieces = sorted(p for p in glob.glob(stem + "_*.cpp") if not os.path.exists(p[:-4] + ".h"))
    if pieces:
        files += " (and " + ", ".join(f"`{p[4:]}`" for p in pieces) + ")"
    rows.append((", ".join(f"`{n}`" for n in names), files))

with open("docs/classes.md", "w", encoding="utf-8") as out:
    out.write(
        "# Where each class lives\n\n"
        "Every class and record of `src/`, by the file that declares it (paths under `src/`).\n"
        "A file that carries a class file's name with a suffix holds a piece of that class\n"
        "(`browse/browse_panel_keys.cpp` is part of `TBrowsePanel`). Regenerate this table\n"
        "with `python3 scripts/class_table.py` after adding or moving a class.\n\n"
        "| classes | files |\n|---|---|\n")
    for classes, files in rows:
        out.write(f"| {classes} | {files} |\n")
