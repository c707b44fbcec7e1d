#!/usr/bin/env python3
"""The Windows program under Wine at its edges with the system:
- arguments, file paths and environment values beyond the ANSI code page arrive whole (a certificate
  file, a saved report and its rewrite named in UTF-8, NO_PROXY and SSL_CERT_FILE with umlauts, a
  target URL's host);
- a path longer than 260 characters is written and read;
- with standard input from the null device, the tools say nothing is piped in, as on Linux, instead of
  prompting for a paste.
Loopback only: the one diagnosis is of a closed port on 127.0.0.1.
usage: edges.py <wine> <linkvetter.exe>"""
import json
import os
import socket
import subprocess
import sys
import tempfile

from harness import check, outcome, windows_path

# Wine reads the host's arguments and environment in the host's character set.
HOST_ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")


def run(argv, env=None, stdin=subprocess.DEVNULL, timeout=120):
    return subprocess.run(argv, capture_output=True, timeout=timeout, check=False, stdin=stdin,
                          env=dict(HOST_ENV, **(env or {})))


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_certificate(path):
    key = path + ".key"
    made = subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                           "-nodes", "-keyout", key, "-out", path, "-days", "2", "-subj", "/CN=kette.example"],
                          capture_output=True, check=False)
    check(made.returncode == 0, "a certificate was made")


def certificate_file(wine, exe, folder):
    pem = os.path.join(folder, "kette-\u00fc.pem")
    make_certificate(pem)
    out = run([wine, exe, "tool", "cert", "--file", windows_path(pem), "--json"])
    text = out.stdout.decode(errors="replace")
    check(out.returncode == 0 and "kette.example" in text,
          f"tool cert reads kette-\u00fc.pem (exit {out.returncode}): {out.stderr[-300:]!r}")


def report_files(wine, exe, folder):
    """A diagnosis saved under a UTF-8 name, with UTF-8 variables it reports, then rewritten."""
    ca = os.path.join(folder, "ca.pem")
    make_certificate(ca)
    report = os.path.join(folder, "bericht-\u00fc.json")
    env = {"NO_PROXY": "b\u00fccher.example", "SSL_CERT_FILE": windows_path(ca)}
    out = run([wine, exe, "--json", "--timeout", "30", "--out", windows_path(report),
               f"http://127.0.0.1:{closed_port()}/"], env=env, timeout=150)
    check(os.path.exists(report), f"the report was saved as bericht-\u00fc.json (exit {out.returncode}): "
                                  f"{out.stderr[-300:]!r}; folder holds {sorted(os.listdir(folder))}")
    if not os.path.exists(report):
        return None
    text = open(report, encoding="utf-8").read()
    check("b\u00fccher.example" in text, "the report holds NO_PROXY's b\u00fccher.example as given")
    check(json.dumps(windows_path(ca), ensure_ascii=False)[1:-1] in text,
          "the report holds SSL_CERT_FILE's folder with its umlaut as given")
    page = os.path.join(folder, "seite-\u00fc.md")
    out = run([wine, exe, "--from", windows_path(report), "--format", "md", "--out", windows_path(page)])
    check(out.returncode == 0 and os.path.exists(page),
          f"the report was read back and rewritten as seite-\u00fc.md (exit {out.returncode}): {out.stderr[-300:]!r}")
    return report


def long_path(wine, exe, folder, report):
    deep = folder
    while len(windows_path(deep)) < 300:
        deep = os.path.join(deep, "verzeichnis-mit-langem-namen-\u00fc")
    os.makedirs(deep)
    page = os.path.join(deep, "seite.md")
    out = run([wine, exe, "--from", windows_path(report), "--format", "md", "--out", windows_path(page)])
    check(out.returncode == 0 and os.path.exists(page),
          f"a page was written {len(windows_path(page))} characters deep (exit {out.returncode}): "
          f"{out.stderr[-300:]!r}")


def host_name(wine, exe):
    """The target as given comes back in the refusal of a run that also names a saved report."""
    target = "https://b\u00fccher.\u65e5\u672c.example/"
    out = run([wine, exe, "--from", "Z:\\nonexistent.json", target])
    said = out.stderr.decode(errors="replace")
    check(f'"{target}" asks for a new run' in said, f"{target} arrives whole (exit {out.returncode}): {said.strip()!r}")


def null_input(wine, exe):
    expected = {
        "jwt": "linkvetter: linkvetter tool jwt reads its token from standard input, and nothing is piped in. "
               "Pipe the token in or name a file with --file\n",
        "noproxy": "linkvetter: linkvetter tool noproxy reads its list from standard input, and nothing is piped "
                   "in. Pipe the list in or name a file with --file\n",
    }
    for tool, said in expected.items():
        with open(os.devnull, "rb") as null:
            out = run([wine, exe, "tool", tool], stdin=null)
        got = out.stderr.decode(errors="replace").replace("\r\n", "\n")
        check(out.returncode == 3 and got == said,
              f"tool {tool} with standard input from the null device says nothing is piped in "
              f"(exit {out.returncode}): {got!r}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    wine, exe = sys.argv[1:]
    with tempfile.TemporaryDirectory(prefix="lv-windows-") as top:
        folder = os.path.join(top, "pr\u00fcfung-\u65e5\u672c")
        os.mkdir(folder)
        certificate_file(wine, exe, folder)
        report = report_files(wine, exe, folder)
        if report:
            long_path(wine, exe, folder, report)
        host_name(wine, exe)
        null_input(wine, exe)
    return outcome()


if __name__ == "__main__":
    sys.exit(main())
