#!/usr/bin/env python3
"""The Windows program under Wine, end to end on loopback:
- `--version` names windows/amd64;
- a diagnosis of an openssl s_server on 127.0.0.1 walks every layer and writes a report the schema
  accepts;
- `tool cert --json` on a generated PKI and the system bundle writes the same document as the Linux
  build, apart from the moment of evaluation and the ages counted from it.
usage: acceptance.py <wine> <linkvetter.exe> <linux linkvetter>"""
import json
import os
import re
import select
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "lab"))
import schema  # noqa: E402
from harness import check, outcome, windows_path  # noqa: E402

SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
LAYERS = ["L0", "L1", "L2", "L3", "L4", "L5"]


def run(argv, timeout=120):
    return subprocess.run(argv, capture_output=True, timeout=timeout, check=False)


def start_server(folder):
    """openssl s_server on an ephemeral loopback port; returns the process and the port."""
    key, cert = os.path.join(folder, "server.key"), os.path.join(folder, "server.pem")
    made = run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                "-addext", "subjectAltName=IP:127.0.0.1"])
    check(made.returncode == 0, "a server certificate was made")
    server = subprocess.Popen(["openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert, "-key", key,
                               "-www", "-naccept", "20"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    # Raw reads: the lines before ACCEPT may arrive with it in one piece.
    said, deadline = b"", time.monotonic() + 30
    while time.monotonic() < deadline:
        ready, _, _ = select.select([server.stdout], [], [], 1)
        if not ready:
            continue
        chunk = os.read(server.stdout.fileno(), 4096)
        if not chunk:
            break
        said += chunk
        found = re.search(rb"^ACCEPT .*:(\d+)\r?$", said, re.M)
        if found:
            return server, int(found.group(1))
    server.kill()
    sys.exit(f"openssl s_server did not say which port it accepts on: {said[-400:]!r}")


def version(wine, exe):
    out = run([wine, exe, "--version"])
    text = out.stdout.decode(errors="replace")
    check(out.returncode == 0 and "windows/amd64" in text, f"--version names windows/amd64: {text.strip()!r}")


def diagnosis(wine, exe, folder):
    server, port = start_server(folder)
    try:
        out = run([wine, exe, "--json", "--timeout", "90", f"https://127.0.0.1:{port}/"], timeout=150)
    finally:
        server.kill()
        server.wait()
    try:
        report = json.loads(out.stdout)
    except ValueError:
        check(False, f"the diagnosis wrote JSON (exit {out.returncode}): {out.stderr[-400:]!r}")
        return
    ids = [layer.get("id") for layer in report.get("layers") or []]
    check(ids == LAYERS, f"the report walks {LAYERS}: {ids}")
    problems = schema.problems(report) + schema.body_problems(report)
    check(not problems, "the report passes the schema check" + (f": {problems[:5]}" if problems else ""))
    platform = report.get("run", {}).get("platform", {})
    check(platform.get("os") == "windows", f"the report names the platform windows: {platform}")
    l4 = next((layer for layer in report["layers"] if layer.get("id") == "L4"), {})
    check(l4.get("status") == "PASS", f"L4 shook hands with the loopback server: {l4.get('status')}")
    print(f"     verdict: {report.get('verdict', {}).get('sentence')}")


def without_moment(text):
    """A document's bytes with the moment of evaluation taken out: the time itself, and the ages and
    remaining lifetimes counted from it ("now", "12 seconds ago", "in 5 days"), which the seconds between
    the two runs can move across a boundary for the freshly made certificates."""
    text = re.sub(rb'"evaluated_at": *"[^"]*"', b'"evaluated_at": ""', text.replace(b"\r\n", b"\n"))
    return re.sub(rb'"(now|in \d+ [a-z]+|\d+ [a-z]+ ago)"', b'"(relative)"', text)


def cert_tool(wine, exe, linux, folder):
    pki = os.path.join(folder, "pki")
    os.mkdir(pki)
    made = run(["sh", os.path.join(HERE, "..", "tools", "pki.sh"), pki], timeout=300)
    check(made.returncode == 0, "the PKI of every key kind was made")
    bundle = os.path.join(folder, "bundle.pem")
    with open(bundle, "wb") as out:
        for name in sorted(os.listdir(pki)):
            if name.endswith(".pem"):
                out.write(open(os.path.join(pki, name), "rb").read())
        out.write(open(SYSTEM_BUNDLE, "rb").read())
    ours = run([linux, "tool", "cert", "--file", bundle, "--json"])
    theirs = run([wine, exe, "tool", "cert", "--file", windows_path(bundle), "--json"])
    check(ours.returncode == theirs.returncode == 0,
          f"both builds decoded the bundle (exit {ours.returncode} and {theirs.returncode})")
    a, b = without_moment(ours.stdout), without_moment(theirs.stdout)
    check(json.loads(a).get("tool") == "cert" and b'"checks"' in a, "the document is a certificate page")
    check(a == b, "the Windows document equals the Linux one byte for byte, the moment of evaluation aside")
    if a != b:
        lines = [(x, y) for x, y in zip(a.splitlines(), b.splitlines()) if x != y]
        print(f"     first differences: {lines[:3]}")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    wine, exe, linux = sys.argv[1:]
    if not os.path.exists(linux):
        sys.exit(f"the Linux build's program is missing ({linux}): run the Linux tests first")
    with tempfile.TemporaryDirectory(prefix="lv-windows-") as folder:
        version(wine, exe)
        diagnosis(wine, exe, folder)
        cert_tool(wine, exe, linux, folder)
    return outcome()


if __name__ == "__main__":
    sys.exit(main())
