"""A throwaway network namespace with its own view of /etc, and the processes started inside it.

Everything is named lvlab-<scenario>-<pid of the harness>, so a run can tell its own leftovers from
those of a concurrent run, and a later run can sweep what a killed one left behind.
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import time

PREFIX = "lvlab-"
NETNS_ETC = "/etc/netns"
NETNS_RUN = "/run/netns"
_PR_SET_PDEATHSIG = 1
HOLE = "lvhole"  # the veth end black-holed addresses are routed into
LINK = "lvlink"  # the veth end link-local (fe80::) addresses live on: lo has none
NOBODY = "02:00:00:00:00:01"  # a locally administered hardware address no interface of the lab has


def _die_with_parent():
    # A harness killed outright (CTest's timeout) must not leave servers behind. Servers keep their
    # credentials, since a change of user clears this setting.
    ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def run(args, timeout=10, check=True, **kw):
    done = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout, **kw)
    if check and done.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} exited {done.returncode}: {done.stderr.strip()}")
    return done


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


def namespaces():
    out = run(["ip", "netns", "list"]).stdout
    return [line.split()[0] for line in out.splitlines() if line.strip()]


def _pids_in(name):
    done = run(["ip", "netns", "pids", name], check=False)
    return [int(p) for p in done.stdout.split()]


def _lab_names():
    names = {n for n in namespaces() if n.startswith(PREFIX)}
    for folder in (NETNS_ETC, NETNS_RUN):
        if os.path.isdir(folder):
            names |= {n for n in os.listdir(folder) if n.startswith(PREFIX)}
    return names


def _owner(name):
    m = re.search(r"-(\d+)$", name)
    return int(m.group(1)) if m else None


def _remove(name):
    for pid in _pids_in(name):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if name in namespaces():
        run(["ip", "netns", "delete", name], check=False)
    shutil.rmtree(os.path.join(NETNS_ETC, name), ignore_errors=True)


def sweep_stale():
    """Removes what lab runs that no longer live left behind; returns their names."""
    stale = sorted(n for n in _lab_names() if _owner(n) is None or not alive(_owner(n)))
    for name in stale:
        _remove(name)
    return stale


class Process:
    """A long-running process inside the namespace, logging to one file."""

    def __init__(self, label, popen, log):
        self.label, self.popen, self.log = label, popen, log

    def output(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def wait_for(self, marker, seconds=5):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if marker in self.output():
                return
            if self.popen.poll() is not None:
                break
            time.sleep(0.02)
        raise RuntimeError(f"{self.label} did not say {marker!r} within {seconds}s:\n{self.output()[-2000:]}")

    def stop(self, sig=signal.SIGTERM):
        if self.popen.poll() is None:
            self.popen.send_signal(sig)
            try:
                self.popen.wait(3)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait(3)


class Namespace:
    def __init__(self, scenario, workdir):
        self.name = f"{PREFIX}{scenario}-{os.getpid()}"
        self.workdir = workdir
        self.processes = []
        self.started_pids = []

    def exec_args(self, argv):
        return ["ip", "netns", "exec", self.name, *argv]

    def create(self, addresses, etc, blackholes=(), routes=()):
        self._write_etc(etc)
        run(["ip", "netns", "add", self.name])
        self.sh(["ip", "link", "set", "lo", "up"])
        links = [a for a in addresses if a.startswith("fe80:")]
        if links:
            self.sh(["ip", "link", "add", LINK, "type", "veth", "peer", "name", f"{LINK}-far"])
            for end in (LINK, f"{LINK}-far"):
                self.sh(["ip", "link", "set", end, "up"])
            for a in links:
                self.sh(["ip", "-6", "addr", "add", f"{a}/64", "dev", LINK, "nodad"])
        for a in addresses:
            if a in links:
                continue
            if ":" in a:
                self.sh(["ip", "-6", "addr", "add", f"{a}/128", "dev", "lo", "nodad"])
            elif a != "127.0.0.1":
                self.sh(["ip", "addr", "add", f"{a}/8", "dev", "lo"])
        if blackholes:
            self._blackholes(blackholes)
        for kind, address in routes:
            self.sh(["ip", "-6", "route", "add", kind, f"{address}/128"])

    def _blackholes(self, addresses):
        """Routes each address into one end of a veth pair, to a neighbour whose hardware address no
        interface has: the far end drops every frame, so a connection attempt hears nothing, as behind a
        firewall that drops. (127.0.0.0/8 never leaves lo, hence IPv6; the pair lives and dies with the
        namespace.)"""
        self.sh(["ip", "link", "add", HOLE, "type", "veth", "peer", "name", f"{HOLE}-far"])
        for end in (HOLE, f"{HOLE}-far"):
            self.sh(["ip", "link", "set", end, "up"])
        for a in addresses:
            self.sh(["ip", "-6", "route", "add", f"{a}/128", "dev", HOLE])
            self.sh(["ip", "-6", "neigh", "add", a, "lladdr", NOBODY, "dev", HOLE, "nud", "permanent"])

    def _write_etc(self, etc):
        root = os.path.join(NETNS_ETC, self.name)
        for rel, content in etc.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(content)
        # ip netns exec lays ssl/ over the whole of /etc/ssl; keep the library's configuration in it.
        if any(rel.startswith("ssl/") for rel in etc) and os.path.exists("/etc/ssl/openssl.cnf"):
            shutil.copy("/etc/ssl/openssl.cnf", os.path.join(root, "ssl", "openssl.cnf"))

    def sh(self, argv, timeout=10, check=True, env=None):
        """A short command inside the namespace."""
        return run(self.exec_args(argv), timeout=timeout, check=check, env=env)

    def start(self, label, argv, env=None):
        log = os.path.join(self.workdir, f"{label}.log")
        out = open(log, "w")
        popen = subprocess.Popen(self.exec_args(argv), stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                 env=env, start_new_session=True, preexec_fn=_die_with_parent)
        out.close()
        p = Process(label, popen, log)
        self.processes.append(p)
        self.started_pids.append(popen.pid)
        return p

    def destroy(self):
        """Stops everything and removes the namespace; returns what could not be removed."""
        for p in reversed(self.processes):
            try:
                p.stop()
            except Exception as e:  # keep tearing down whatever one process did
                print(f"lab: stopping {p.label}: {e}", file=sys.stderr)
        _remove(self.name)
        return self.leftovers()

    def leftovers(self):
        left = []
        if self.name in namespaces() or os.path.exists(os.path.join(NETNS_RUN, self.name)):
            left.append(f"namespace {self.name}")
        if os.path.exists(os.path.join(NETNS_ETC, self.name)):
            left.append(f"{NETNS_ETC}/{self.name}")
        left += [f"process {pid}" for pid in self.started_pids if alive(pid)]
        return left
