"""Steps a run takes inside its world before the binary starts (`Run.before`): a runtime run as a user
would run it, or the fix command an earlier run's report suggested. Each is called with the built world
and the outcomes of the runs before, and returns the problems it found."""

import os
import shlex
from dataclasses import dataclass

import world as worlds

PLACEHOLDER = "<certificate.pem>"


def foreign_write(live, command):
    """Why a fix command may not run in this world (None when the one file it writes is the world's own:
    under its /etc/ssl, or its folder), so a fix never reaches the machine's own bundle or Java store."""
    words = shlex.split(command)
    path = words[-1] if words[:1] == ["cat"] else (
        words[words.index("-keystore") + 1] if "-keystore" in words[:-1] else None)
    if not path or not path.startswith("/"):
        return f"this lab runs only fixes that append to or import into one named file, and {path!r} is none"
    if not os.path.isdir(os.path.join(worlds.NETNS_ETC, live.ns.name, "ssl")):
        return "the world has no /etc/ssl of its own"
    real = live.ns.sh(["readlink", "-f", path], check=False).stdout.strip()
    if real.startswith("/etc/ssl/") or real.startswith(live.workdir + "/"):
        return None
    return f"{path} is {real}, which is not the world's own file"


def _bare(live):
    """The environment a run of the binary gets, for a runtime run beside it."""
    return [f"PATH={live.bin}", f"HOME={live.home}"]


@dataclass(frozen=True)
class Runtime:
    """argv run inside the world with a run's bare environment (its PATH finds the world's runtimes) must
    exit with rc."""

    argv: tuple
    rc: int
    env: tuple = ()  # (name, value) added, as a run's env is

    def __call__(self, live, outcomes):
        added = [f"{k}={v}" for k, v in self.env]
        done = live.ns.sh(["env", "-i", *_bare(live), *added, *self.argv], timeout=20, check=False)
        if done.returncode == self.rc:
            return []
        return [f"{' '.join(self.argv)} exited {done.returncode}, expected {self.rc}: {done.stderr.strip()[-300:]}"]


@dataclass(frozen=True)
class ApplyFix:
    """The fix command run `run` (counted from 1) offered for the first row of `runtime`, run by a shell
    inside the world with the PEM of `authority` in place of the certificate placeholder, as its user
    would paste it."""

    run: int
    runtime: str
    authority: str

    def __call__(self, live, outcomes):
        report = outcomes[self.run - 1].report or {}
        stores = [f["trust_store"] for layer in report.get("layers") or [] for f in layer.get("findings") or []
                  if f.get("trust_store") and f["trust_store"].get("runtime") == self.runtime]
        fixes = [s["fix"] for s in stores if s.get("fix")]
        if not fixes:
            return [f"run {self.run} offers no fix for a {self.runtime} row"]
        line = fixes[0]["command"].replace(PLACEHOLDER, live.pki.authority(self.authority))
        elsewhere = foreign_write(live, line)
        if elsewhere:
            return [f"the fix {line!r} was not run: {elsewhere}"]
        # The user's shell finds the system's tools, and the world's runtimes after them.
        shell = [f"PATH=/usr/sbin:/usr/bin:/sbin:/bin:{live.bin}", f"HOME={live.home}"]
        done = live.ns.sh(["env", "-i", *shell, "/bin/sh", "-c", line], check=False)
        return [] if done.returncode == 0 else [f"the fix {line!r} exited {done.returncode}: {done.stderr.strip()}"]


@dataclass(frozen=True)
class Place:
    """The PEM of `authority` copied to `path` inside the world (under /etc/ssl, which is the world's own)."""

    authority: str
    path: str

    def __call__(self, live, outcomes):
        done = live.ns.sh(["cp", live.pki.authority(self.authority), self.path], check=False)
        return [] if done.returncode == 0 else [f"could not place {self.path}: {done.stderr.strip()}"]
