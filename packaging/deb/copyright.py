#!/usr/bin/env python3
"""Writes the package's copyright file, in Debian's machine-readable format, from what --license prints.

The licence is named rather than copied (Debian keeps it in /usr/share/common-licenses), and the
notices of the code of others come from the same declared list and the same Debian copyright files
the build embeds for --license (cmake/notices.cmake).
    copyright.py <contained.txt>
"""
import sys

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
DOC = "/usr/share/doc"


def declared(path):
    """The (title, package, how) of each line of the declared list, as cmake/notices.cmake reads it."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            fields = [part.strip() for part in line.split("|", 3)]
            if len(fields) != 4:
                sys.exit(f"{path}: a line needs four fields split by |: {line.rstrip()}")
            entries.append((fields[0], fields[1], fields[3]))
    return entries


def field_text(lines):
    """Lines as the continuation of a field: one space in front, an empty line written as a dot."""
    return "".join(f" {line}\n" if line.strip() else " .\n" for line in lines)


def notices(entries):
    lines = ["This program contains code of others, listed below with their notices and licences as the",
             "Debian packages this build was made from state them."]
    for title, package, how in entries:
        try:
            with open(f"{DOC}/{package}/copyright", encoding="utf-8") as f:
                text = f.read()
        except OSError:
            sys.exit(f"the notices of {title} are not on this machine: {DOC}/{package}/copyright is missing")
        lines += ["", f"## {title}", "", how, ""] + text.rstrip("\n").split("\n")
    return lines


def main():
    sys.stdout.write(f"Format: {FORMAT}\nUpstream-Name: linkvetter\nComment:\n")
    sys.stdout.write(field_text(notices(declared(sys.argv[1]))))
    sys.stdout.write("\nFiles: *\nCopyright: linkvetter maintainers\nLicense: GPL-3\n")
    sys.stdout.write(field_text([
        "linkvetter is free software: you can redistribute it and/or modify it under the terms of",
        "the GNU General Public License as published by the Free Software Foundation, version 3.",
        "",
        "On Debian systems, the complete text of the GNU General Public License version 3 can be",
        "found in /usr/share/common-licenses/GPL-3.",
    ]))


if __name__ == "__main__":
    main()
