#!/usr/bin/env python3
"""Checks that every folder includes only from the folders below it.

Each folder of the program may include its own headers and those of the
folders listed for it; only the Qt layers may include Qt. Prints each
include that breaks the rule, with its file and line, and fails when any
does.
"""
import pathlib
import re
import sys

# Folder -> the folders it may include from (besides itself). Dependencies
# point down: app -> window -> report -> engine -> document -> xml -> util
# -> platform, with platform/qt beside the window layers only. console (the
# unattended run without a window) sits on report, beside window; app uses both.
BELOW = {
    "platform/files": [],
    "platform/base": ["platform/files"],
    "platform/io": ["platform/files"],
    "platform/storage": ["platform/base"],
    "util": ["platform/base"],
    "xml": ["util", "platform/base"],
    "document": ["xml", "util", "platform/base", "platform/files", "platform/storage"],
    "engine": ["document", "xml", "util", "platform/base", "platform/files", "platform/io", "platform/storage"],
    "history": ["document", "xml", "util", "platform/base", "platform/files", "platform/storage"],
    "report": ["history", "engine", "document", "xml", "util", "platform/base", "platform/files", "platform/storage"],
    "platform/qt": ["platform/base", "platform/files"],
    "window": ["history", "report", "engine", "document", "xml", "util", "platform/qt", "platform/base", "platform/files",
               "platform/io", "platform/storage"],
    # The unattended run and tarnwick-run: no Qt layer.
    "console": ["history", "report", "engine", "document", "xml", "util", "platform/base", "platform/files",
                "platform/io", "platform/storage"],
    # The headless run on the ranks of an MPI job: no Qt layer either.
    "cluster": ["history", "console", "report", "engine", "document", "xml", "util", "platform/base", "platform/files",
                "platform/io", "platform/storage"],
    "app": ["history", "console", "window", "report", "engine", "document", "xml", "util", "platform/qt", "platform/base",
            "platform/files", "platform/io", "platform/storage"],
    # The console runner is a headless program: no Qt layer.
    "bench/runner": ["history", "report", "engine", "document", "xml", "util", "platform/base", "platform/files",
                     "platform/io", "platform/storage"],
}
QT_FOLDERS = {"platform/qt", "window", "app"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
QT_HEADER = re.compile(r"^Q[A-Za-z]*(/|$)|^Qt[A-Z]")


def folder_of(path: str) -> str:
    """The deepest folder of BELOW that holds path, or ''."""
    best = ""
    for folder in BELOW:
        if path.startswith(folder + "/") and len(folder) > len(best):
            best = folder
    return best


def check(root: pathlib.Path) -> list[str]:
    problems = []
    for folder in BELOW:
        for source in sorted((root / folder).glob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            name = source.relative_to(root).as_posix()
            allowed = [folder] + BELOW[folder]
            for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, header = match.groups()
                if kind == "<":
                    if QT_HEADER.match(header) and folder not in QT_FOLDERS:
                        problems.append(f"{name}:{number}: {header}: Qt outside the Qt layers")
                    continue
                if "/" not in header:
                    continue   # a header of its own folder
                target = folder_of(header)
                if target and target not in allowed:
                    problems.append(f"{name}:{number}: {header}: {folder} may not include {target}")
    return problems


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    missing = [folder for folder in BELOW if not (root / folder).is_dir()]
    if missing:
        print("no such folder: " + ", ".join(missing))
        return 1
    problems = check(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
