#!/usr/bin/env python3
"""Fails when a C++ file of the tree differs from what clang-format makes of it under .clang-format.
The formatter never breaks a string literal, so a sentence the program prints stays whole on one line."""
import pathlib
import shutil
import subprocess
import sys

DIRS = ("src", "fuzz", "bench", "cmake", "tests")


def sources(root: pathlib.Path) -> list[str]:
    files = []
    for d in DIRS:
        files += [str(p) for p in sorted((root / d).rglob("*")) if p.suffix in (".cc", ".h") and p.is_file()]
    return files


def main(root: pathlib.Path) -> int:
    binary = shutil.which("clang-format")
    if not binary:
        print("clang-format is not installed (the bootstrap installs it for the tests)")
        return 1
    files = sources(root)
    run = subprocess.run([binary, "--dry-run", "--Werror", f"--style=file:{root / '.clang-format'}", *files],
                         capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stderr[:20000])
        print("Run: clang-format -i <file> on the files named above.")
        return 1
    print(f"{len(files)} files formatted as .clang-format says")
    return 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
