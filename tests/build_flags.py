#!/usr/bin/env python3
"""Warnings stop the test build, never the release build: configures the release build exactly as
`make run` does, in a scratch folder, and reads the compile commands of both. The release check of
`make test` builds at the release level with warnings as errors, in a folder other than the user's."""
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


def configure_line(root: pathlib.Path, target: str):
    """The cmake configuration `make <target>` runs, and the folder it names."""
    dry = subprocess.run(["make", "-n", "-C", str(root), target], capture_output=True, text=True, check=True)
    # A recipe line continued with a backslash is printed continued; read it as the one line it is.
    for line in dry.stdout.replace("\\\n", " ").splitlines():
        words = shlex.split(line.split(">")[0])
        if words[:2] == ["cmake", "-S"]:
            return words, words[words.index("-B") + 1]
    raise RuntimeError(f"make {target} runs no cmake configuration")


def configured_flags(root: pathlib.Path, target: str):
    """The compile commands of our own sources as `make <target>` configures them, in a scratch folder;
    and the folder that target builds in."""
    words, folder = configure_line(root, target)
    with tempfile.TemporaryDirectory(prefix="lv-flags-") as scratch:
        words[words.index("-B") + 1] = scratch
        subprocess.run(words, cwd=root, check=True, capture_output=True)
        return flags(pathlib.Path(scratch), root), folder


def main(root: pathlib.Path, test_build: pathlib.Path) -> int:
    problems = []
    test_flags = flags(test_build, root)
    if not test_flags or not all("-Werror" in c for c in test_flags):
        problems.append("the test build compiles some sources without -Werror")
    release_flags, release_folder = configured_flags(root, "build-release")
    if not release_flags:
        problems.append("the release build compiles nothing")
    if any("-Werror" in c for c in release_flags):
        problems.append("the release build (make run) turns warnings into errors")
    if not all("-Wall" in c for c in release_flags):
        problems.append("the release build lost -Wall")
    check_flags, check_folder = configured_flags(root, "release-check")
    if not check_flags or not all("-O2" in c and "-Werror" in c for c in check_flags):
        problems.append("the release check of make test does not build every source at -O2 with -Werror")
    if pathlib.Path(check_folder) == pathlib.Path(release_folder):
        problems.append("the release check builds in the release build's folder, and would leave -Werror there")
    for p in problems:
        print(p)
    print(f"{0 if problems else 1} passed, {1 if problems else 0} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])))
