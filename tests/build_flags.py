#!/usr/bin/env python3
"""Warnings stop the test build, never the release build: configures the release build exactly as
`make run` does, in a scratch folder, and reads the compile commands of both."""
import json
import pathlib
import shlex
import subprocess
import sys
import tempfile


def flags(build: pathlib.Path, root: pathlib.Path):
    """Compile commands of our own sources (code of others compiled in, such as the script interpreter
    copied into the build tree, keeps its own warnings)."""
    ours = str(root.resolve() / "src") + "/"
    commands = json.loads((build / "compile_commands.json").read_text())
    return [c["command"] for c in commands if str(pathlib.Path(c["file"]).resolve()).startswith(ours)]


def release_configure(root: pathlib.Path, build: str):
    """The cmake line `make build-release` runs, pointed at another folder."""
    dry = subprocess.run(["make", "-n", "-C", str(root), "build-release"], capture_output=True, text=True, check=True)
    for line in dry.stdout.splitlines():
        words = shlex.split(line.split(">")[0])
        if words[:2] == ["cmake", "-S"]:
            words[words.index("-B") + 1] = build
            return words
    raise RuntimeError("make build-release runs no cmake configuration")


def main(root: pathlib.Path, test_build: pathlib.Path) -> int:
    problems = []
    test_flags = flags(test_build, root)
    if not test_flags or not all("-Werror" in c for c in test_flags):
        problems.append("the test build compiles some sources without -Werror")
    with tempfile.TemporaryDirectory(prefix="lv-release-flags-") as scratch:
        subprocess.run(release_configure(root, scratch), cwd=root, check=True, capture_output=True)
        release_flags = flags(pathlib.Path(scratch), root)
        if not release_flags:
            problems.append("the release build compiles nothing")
        if any("-Werror" in c for c in release_flags):
            problems.append("the release build (make run) turns warnings into errors")
        if not all("-Wall" in c for c in release_flags):
            problems.append("the release build lost -Wall")
    for p in problems:
        print(p)
    print(f"{0 if problems else 1} passed, {1 if problems else 0} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])))
