#!/usr/bin/env python3
"""The declared list of the code of others (contained.txt) against the built binary: every library
the binary's dynamic section needs is declared, every library declared as linked is needed, every
library declared as loaded (opened by its file name when first used) is not needed and its file name
is in the binary, and --license prints a notice for every line of the list.

    contained.py BINARY LIST"""
import re
import subprocess
import sys

# Needed by every program of this platform, or by the sanitizer builds of the tests: the C runtime
# is the platform's own, not code this program brings.
RUNTIME = {"libc", "libm", "libgcc_s", "libpthread", "libdl", "librt", "ld-linux-x86-64", "ld-linux-aarch64",
           "libasan", "libubsan", "liblsan", "libtsan"}


def declared(path):
    entries = []
    for line in open(path, encoding="utf-8"):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        title, package, how, what = [f.strip() for f in line.split("|", 3)]
        words = how.split()
        if words[0] not in ("linked", "loaded", "compiled") or (words[0] == "compiled") != (len(words) == 1):
            raise ValueError(f"{path}: {how!r} is neither 'linked <names>', 'loaded <file names>' nor 'compiled'")
        entries.append((title, words[0], set(words[1:])))
    return entries


def needed(binary):
    """The names before ".so" of the NEEDED entries of the binary's dynamic section."""
    dynamic = subprocess.run(["readelf", "--dynamic", binary], capture_output=True, text=True, check=True).stdout
    return {re.sub(r"\.so(\..*)?$", "", so) for so in re.findall(r"\(NEEDED\).*\[([^\]]+)\]", dynamic)}


def problems(entries, libraries, licence, contents):
    found = []
    linked = set().union(*(names for _, how, names in entries if how == "linked"))
    for lib in sorted(libraries - linked - RUNTIME):
        found.append(f"the binary needs {lib}, which the declared list does not name")
    for title, how, names in entries:
        if how == "linked":
            for lib in sorted(names - libraries):
                found.append(f"{title} is declared as linked through {lib}, which the binary does not need")
        for name in sorted(names) if how == "loaded" else []:
            if re.sub(r"\.so(\..*)?$", "", name) in libraries:
                found.append(f"{title} is declared as loaded when first used, and the binary needs {name} at start")
            if name.encode() + b"\0" not in contents:
                found.append(f"{title} is declared as loaded from {name}, a name the binary does not hold")
        if f"\n## {title}\n" not in licence:
            found.append(f"--license prints no notice for {title}")
    return found


def main(binary, path):
    entries = declared(path)
    libraries = needed(binary)
    if not libraries:
        print(f"{binary} has no dynamic section to compare with")
        return 1
    licence = subprocess.run([binary, "--license"], capture_output=True, text=True, check=True).stdout
    with open(binary, "rb") as f:
        contents = f.read()
    found = problems(entries, libraries, licence, contents)
    for p in found:
        print(p)
    print(f"{0 if found else 1} passed, {1 if found else 0} failed")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
