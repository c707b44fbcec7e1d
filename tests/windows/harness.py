"""What the Windows stage's scripts share: the checks they count, and Wine's view of a host path."""
import os

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def windows_path(path):
    """Wine maps the host's root as drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def outcome():
    """The exit code: 1 when a check failed."""
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0
