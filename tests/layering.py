#!/usr/bin/env python3
"""Fails when a file includes against the direction base <- core <- adapter, tool <- app <- cmd,
or when core reaches for a platform or network header."""
import pathlib
import re
import sys

ALLOWED = {
    "base": {"base"},
    "core": {"base", "core"},
    "adapter": {"base", "core", "adapter"},
    "tool": {"base", "core", "tool"},
    "app": {"base", "core", "adapter", "tool", "app"},
    "cmd": {"base", "core", "adapter", "tool", "app", "cmd"},
}
# Headers that touch the platform, the network or a crypto/TLS library: never in core.
PLATFORM = re.compile(r'^(sys/|netinet/|arpa/|netdb\.h|unistd\.h|fcntl\.h|signal\.h|poll\.h|'
                      r'ifaddrs\.h|dirent\.h|pwd\.h|termios\.h|openssl/|curl/|windows\.h|duktape)')
# The one sideways crossing: the live handshake describes certificates with the tools' facts.
SIDEWAYS = {("adapter", "tool/certfacts/")}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def main(src: pathlib.Path) -> int:
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cc"):
            continue
        area = path.relative_to(src).parts[0]
        if area not in ALLOWED:
            continue
        for inc in INCLUDE.findall(path.read_text(errors="replace")):
            top = inc.split("/")[0]
            sideways = any(area == a and inc.startswith(p) for a, p in SIDEWAYS)
            if top in ALLOWED and top not in ALLOWED[area] and not sideways:
                problems.append(f"{path.relative_to(src)} includes {inc} against the direction")
            if area in ("core", "base") and PLATFORM.match(inc) and not path.name.endswith("_test.cc"):
                problems.append(f"{path.relative_to(src)} includes the platform header {inc}")
    for p in problems:
        print(p)
    print(f"{0 if problems else 1} passed, {len(problems) and 1} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
