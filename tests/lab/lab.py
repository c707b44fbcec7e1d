#!/usr/bin/env python3
"""Runs one lab scenario against the real binary: builds its world in a network namespace, makes its
checks, tears everything down whatever happened, and verifies nothing was left behind.

    lab.py --binary PATH --list
    lab.py --binary PATH [--keep] NAME

Exit codes: 0 passed, 1 failed, 77 skipped (not root, no namespaces, a lab tool missing).
With LV_LAB_REQUIRED=1 in the environment (CI sets it) a scenario that cannot run fails instead.
"""

import argparse
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import capture
import checks
import pki
import readback
import signals
import world as worlds
from scenarios import SCENARIOS
from servers import DNS, TLS, bracket, inside

SKIP = 77
REQUIRED = "LV_LAB_REQUIRED"
DEADLINE = 45  # seconds for one scenario; CTest's own limit is a little longer
PASSED_ENV = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")
# Where a world's runtimes are looked up by name: the machine's own folders, not the harness's PATH.
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
# What the binary finds of a runtime whatever PATH says, hidden unless a world asks for that runtime: the
# folders it lists for Java installations (an empty folder is laid over each), and the system configuration
# files by which it finds git installations (the null device is laid over each: not a regular file, so not
# read, and so no installation).
JAVA_PARENTS = ("/usr/lib/jvm",)
GIT_SYSTEM_FILES = ("/etc/gitconfig", "/usr/local/etc/gitconfig", "/opt/homebrew/etc/gitconfig")
RUNTIME_PACKAGES = {"curl": "curl", "git": "git", "python3": "python3", "node": "nodejs",
                    "java": "default-jdk-headless", "keytool": "default-jdk-headless"}


class Unavailable(Exception):
    """The lab cannot run here; the scenario is skipped rather than failed."""


class Stop(Exception):
    pass


def _stop(signum, _frame):
    raise Stop(f"stopped by signal {signum}")


def _tools(scenario):
    w = scenario.world
    need = {"ip": "iproute2"}
    if any(isinstance(s, DNS) for s in w.servers):
        need["dnsmasq"] = "dnsmasq-base"
    if any(isinstance(s, TLS) for s in w.servers) or w.trust or scenario.probes:
        need["openssl"] = "openssl"
    if w.capture:
        need["tcpdump"] = "tcpdump"
    if any(r.tty for r in scenario.runs):
        need["script"] = "util-linux"
    missing = [f"{tool} (Debian package {pkg})" for tool, pkg in need.items() if not shutil.which(tool)]
    for name, path in runtimes(w):
        if not (path and os.access(path, os.X_OK)):
            missing.append(f"the runtime {name} at {path or 'no place on ' + SYSTEM_PATH} "
                           f"(Debian package {RUNTIME_PACKAGES.get(name, name)})")
    return missing


def runtimes(world):
    """(name, path) of each runtime a world puts on the binary's PATH; path is None when not found."""
    found = []
    for entry in world.runtimes:
        name, _, path = entry.partition("=")
        found.append((name, path or shutil.which(name, path=SYSTEM_PATH)))
    return found


def skipped(name, reason):
    """The code for a scenario that could not run: skipped, or failed where every scenario must run."""
    if os.environ.get(REQUIRED, "") not in ("", "0"):
        print(f"lab: {name} failed: it could not run ({reason}), and {REQUIRED} asks for every scenario to run")
        return 1
    print(f"lab: {name} skipped: {reason}")
    return SKIP


def unavailable(scenario):
    if os.geteuid() != 0:
        return "the lab creates network namespaces, which needs root: run it as root (sudo ctest -L lab)"
    missing = _tools(scenario)
    if missing:
        return "missing " + ", ".join(missing) + ": run scripts/bootstrap.sh"
    return None


class Live:
    """A declared world, built."""

    def __init__(self, scenario, workdir):
        self.scenario = scenario
        self.world = scenario.world
        self.workdir = workdir
        self.ns = worlds.Namespace(scenario.name, workdir)
        self.pki = pki.PKI(os.path.join(workdir, "pki"))
        self.home = os.path.join(workdir, "home")
        os.makedirs(self.home)
        self.bin = os.path.join(workdir, "bin")  # the PATH of every run: the world's runtimes and nothing else
        os.makedirs(self.bin)
        for name, path in runtimes(self.world):
            os.symlink(path, os.path.join(self.bin, name))
        self.fields = {}  # what the scenario's setup made, for {name} in the runs' environment

    def build(self):
        etc = self.world.etc()
        if self.world.trust:
            etc["ssl/certs/ca-certificates.crt"] = "".join(open(self.pki.authority(a)).read() for a in self.world.trust)
        try:
            self.ns.create(self.world.all_addresses(), etc, self.world.blackholes, self.world.routes)
        except RuntimeError as e:
            if self.ns.name not in worlds.namespaces():
                raise Unavailable(f"network namespaces are unavailable here: {e}")
            raise
        launched = [(server, server.start(self)) for server in self.world.servers]
        for server, process in launched:
            server.ready(self, process)


def _probe(live, probe):
    """One check inside the world without the binary; returns problems."""
    if probe.kind == "tls":
        address, port, host, anchor = probe.args
        done = live.ns.sh(["openssl", "s_client", "-connect", f"{bracket(address)}:{port}", "-servername", host,
                           "-verify_hostname", host, "-CAfile", live.pki.authority(anchor), "-showcerts",
                           "-alpn", "h2,http/1.1"], check=False)
        code = next((int(l.split(":")[1].split()[0]) for l in done.stdout.splitlines()
                     if "Verify return code:" in l), None)
        session = re.search(r"^New, (\S+), Cipher is (\S+)$", done.stdout, re.M)
        alpn = re.search(r"^ALPN protocol: (\S+)$", done.stdout, re.M)
        got = {"verify": code, "presented": done.stdout.count("-----BEGIN CERTIFICATE-----"),
               "version": session and session[1], "cipher": session and session[2], "alpn": alpn and alpn[1]}
    else:
        got = inside(live.ns, probe.kind, *probe.args)
    return [f"{probe.kind} {' '.join(map(str, probe.args))}: {k} is {got.get(k)!r}, expected {v!r}"
            for k, v in probe.expect.items() if got.get(k) != v]


def _environment(live, run, out):
    env = {"PATH": live.bin, "HOME": live.home}
    env.update({k: os.environ[k] for k in PASSED_ENV if k in os.environ})
    env.update({k: v.format(out=out, **live.fields) for k, v in run.env})
    return env


def _do_run(live, run, index, binary):
    out = os.path.join(live.workdir, f"out-{index}")
    os.makedirs(out)
    env = _environment(live, run, out)
    inner = ["env", "-i", *[f"{k}={v}" for k, v in env.items()], binary, *run.argv(out)]
    err_path = os.path.join(live.workdir, f"stderr-{index}")
    if run.tty:
        # Only standard output is the terminal; standard error goes to a file so checks can tell them apart.
        line = f"{shlex.join(inner)} 2>{shlex.quote(err_path)}"
        inner = ["script", "-qec", line, "/dev/null"]
    cmd = live.ns.exec_args(_hiding_machine_runtimes(live.world, inner))
    cap = capture.Capture(live, f"run-{index}") if live.world.capture else None
    if cap:
        cap.start()
    started = time.monotonic()
    rc, stdout, stderr = _launch(live, run, cmd, binary)
    elapsed = time.monotonic() - started
    packets = cap.stop() if cap else None
    stdout = stdout.decode("utf-8", "replace")
    stderr = stderr.decode("utf-8", "replace")
    if run.tty:
        stdout = stdout.replace("\r\n", "\n")
        stderr = open(err_path, errors="replace").read() if os.path.exists(err_path) else stderr
    files = {name: open(os.path.join(out, name), errors="replace").read() for name in sorted(os.listdir(out))}
    o = checks.Outcome(rc, stdout, stderr, files=files, out_dir=out, elapsed=elapsed, env=env, live=live)
    if packets is not None:
        o.contacts, o.capture_whole = capture.contacts(packets, live.world.servers)
        o.streams = capture.streams(packets)
    return o, _read_report(o, run.report_path(out))


def _hiding_machine_runtimes(world, argv):
    """argv, run after the runtimes this machine has beyond PATH are hidden, except those the world asks
    for. ip netns exec gives each command a mount namespace of its own, so the mounts end with it; the shell
    replaces itself, so the binary keeps the pid signals are sent to."""
    asked = dict(runtimes(world))
    mounts = []
    if "java" not in asked:
        mounts += [f"mount -t tmpfs -o ro,size=4k,mode=0755 lvlab-nojava {shlex.quote(p)}"
                   for p in JAVA_PARENTS if os.path.isdir(p)]
    if "git" not in asked:
        mounts += [f"mount --bind /dev/null {shlex.quote(p)}" for p in GIT_SYSTEM_FILES if os.path.isfile(p)]
    if not mounts:
        return argv
    return ["sh", "-c", f'{" && ".join(mounts)} || exit 125; exec "$@"', "sh", *argv]


def _launch(live, run, cmd, binary):
    """Runs the binary to its end, interrupting it as the run declares; returns (rc, stdout, stderr)."""
    env = {"PATH": os.environ.get("PATH", ""), "SHELL": "/bin/sh"}
    if not run.interrupt:
        done = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, timeout=30, env=env)
        return done.returncode, done.stdout, done.stderr
    silent = [p for p in live.ns.processes if p.label.startswith("serve-silent-udp")]
    heard_before = [p.output().count("heard") for p in silent]

    def heard():
        return any(p.output().count("heard") > n for p, n in zip(silent, heard_before))

    popen = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    try:
        signals.shrink(popen.stdout)
        signals.deliver(run.interrupt, popen, binary, heard)
        stdout, stderr = popen.communicate(timeout=30)
    finally:
        if popen.poll() is None:
            popen.kill()
            popen.communicate()
    return popen.returncode, stdout, stderr


def _read_report(o, where):
    if where is None:
        return []
    o.report_text = o.stdout if where == "-" else o.files.get(os.path.basename(where), "")
    try:
        o.report = json.loads(o.report_text)
    except ValueError as e:
        return [f"the report is not JSON ({e}): {o.report_text[:200]!r}"]
    return []


def _check_run(live, run, index, binary, outcomes):
    before = [p for step in run.before for p in step(live, outcomes)]
    o, problems = _do_run(live, run, index, binary)
    outcomes.append(o)
    problems = before + problems
    problems += checks.always(o)
    if o.report is not None:
        env = {"PATH": "/usr/bin:/bin", **{k: os.environ[k] for k in PASSED_ENV if k in os.environ}}
        problems += [f"read back: {p}" for p in readback.problems(binary, env, o.report_text, o.report, live.workdir, index)]
    for check in run.expect:
        problems += check(o)
    if problems:
        print(f"--- run {index}: {' '.join(run.argv('{out}'))} exited {o.rc}\n--- stdout:\n{o.stdout[-3000:]}"
              f"\n--- stderr:\n{o.stderr[-2000:]}", file=sys.stderr)
    return [f"run {index}: {p}" for p in problems]


def _sweep_workdirs():
    root, stale = tempfile.gettempdir(), []
    for name in os.listdir(root):
        m = re.fullmatch(re.escape(worlds.PREFIX) + r".*-(\d+)-[^-]+", name)
        if m and not worlds.alive(int(m.group(1))):
            shutil.rmtree(os.path.join(root, name), ignore_errors=True)
            stale.append(os.path.join(root, name))
    return stale


def execute(scenario, binary, keep=False):
    """Returns the problems found, and the reason the world could not be built here (None when it was)."""
    for name in worlds.sweep_stale() + _sweep_workdirs():
        print(f"lab: removed {name}, left behind by a lab run that no longer exists", file=sys.stderr)
    workdir = tempfile.mkdtemp(prefix=f"{worlds.PREFIX}{scenario.name}-{os.getpid()}-")
    live = Live(scenario, workdir)
    problems, skipped = [], None
    try:
        live.build()
        if scenario.setup:
            live.fields = scenario.setup(live) or {}
        for probe in scenario.probes:
            problems += _probe(live, probe)
        outcomes = []
        for i, run in enumerate(scenario.runs, 1):
            problems += _check_run(live, run, i, binary, outcomes)
    except Unavailable as e:
        skipped = str(e)
    finally:
        signal.alarm(0)
        for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(s, signal.SIG_IGN)  # finish tearing down whatever arrives now
        problems += [f"left behind: {thing}" for thing in live.ns.destroy()]
        if keep:
            kept = workdir.replace(f"-{os.getpid()}-", "-kept-")  # out of reach of the next run's sweep
            os.rename(workdir, kept)
            print(f"lab: kept {kept}", file=sys.stderr)
        else:
            shutil.rmtree(workdir, ignore_errors=True)
    return problems, skipped


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", help="the linkvetter executable to run")
    ap.add_argument("--list", action="store_true", help="print the scenario names")
    ap.add_argument("--keep", action="store_true", help="keep the scenario's work folder (logs, PKI, captures)")
    ap.add_argument("scenario", nargs="?")
    a = ap.parse_args()
    if a.list:
        print("\n".join(SCENARIOS))
        return 0
    if a.scenario not in SCENARIOS:
        ap.error(f"unknown scenario {a.scenario!r}; --list names them")
    scenario = SCENARIOS[a.scenario]
    if scenario.runs and not (a.binary and os.access(a.binary, os.X_OK)):
        ap.error("--binary must name the built linkvetter executable")
    reason = unavailable(scenario)
    if reason:
        return skipped(a.scenario, reason)
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGALRM):
        signal.signal(s, _stop)
    signal.alarm(scenario.deadline or DEADLINE)
    started = time.monotonic()
    try:
        problems, unbuilt = execute(scenario, os.path.abspath(a.binary) if a.binary else "", a.keep)
        if unbuilt and not problems:
            return skipped(a.scenario, unbuilt)
    except (Stop, RuntimeError, OSError, subprocess.SubprocessError, ValueError) as e:
        problems = [f"the scenario could not finish: {type(e).__name__}: {e}"]
    took = time.monotonic() - started
    for p in problems:
        print(f"lab: {a.scenario}: {p}")
    print(f"lab: {a.scenario} {'failed' if problems else 'passed'} in {took:.1f}s")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
