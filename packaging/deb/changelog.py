#!/usr/bin/env python3
"""Writes the Debian changelog of the native package: one entry, the version's section of CHANGELOG.md.

Dated by SOURCE_DATE_EPOCH (the commit's time), so that the package is the same from build to build.
    changelog.py <CHANGELOG.md> <version> <maintainer>
"""
import os
import re
import sys
import textwrap
import time


def section(path, version):
    """The bullets of the '## <version>' section, each joined into one line."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    match = re.search(rf"^## {re.escape(version)}\b.*?\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not match:
        sys.exit(f"{path} has no section for version {version}")
    bullets = []
    for line in match.group(1).splitlines():
        if line.startswith("- "):
            bullets.append(line[2:].strip())
        elif line.strip() and bullets:
            bullets[-1] += " " + line.strip()
    if not bullets:
        sys.exit(f"{path}: the section for version {version} lists no changes")
    return bullets


def main():
    path, version, maintainer = sys.argv[1:4]
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    out = [f"linkvetter ({version}) unstable; urgency=medium", ""]
    for bullet in section(path, version):
        out += textwrap.wrap(bullet, width=78, initial_indent="  * ", subsequent_indent="    ",
                             break_on_hyphens=False)
    date = time.strftime("%a, %d %b %Y %H:%M:%S +0000", time.gmtime(epoch))
    out += ["", f" -- {maintainer}  {date}"]
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
