#!/usr/bin/env python3
"""Pasting into the tools on a real pseudo-terminal: what is shown, what is not, and that the
terminal is set back however the paste ends."""
import os
import select
import subprocess
import sys
import termios
import time

BINARY = sys.argv[1]
TOKEN = ("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJwYXN0ZWQiLCJleHAiOjQxMDI0NDQ4MDB9."
         "c2lnbmF0dXJlLXNpZ25hdHVyZS1zaWduYXR1cmUtc2lnbmE")


def session(args, keys, wait_for=b"Enter", then=()):
    """Runs the binary on a fresh terminal, types keys once the prompt shows, then each further
    (prompt, keys) of then in turn; returns the exit code, everything the terminal showed, and
    whether the terminal was left echoing and canonical."""
    master, slave = os.openpty()
    before = termios.tcgetattr(slave)
    child = subprocess.Popen([BINARY] + args, stdin=slave, stdout=slave, stderr=slave, close_fds=True)
    shown = b""
    deadline = time.monotonic() + 20
    steps = [(wait_for, keys)] + list(then)
    sent, mark = 0, 0
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            shown += chunk
        if sent < len(steps) and steps[sent][0] in shown[mark:]:
            os.write(master, steps[sent][1])
            sent, mark = sent + 1, len(shown)
        if child.poll() is not None and not ready:
            break
    else:
        child.kill()
        raise AssertionError(f"{args} did not end: {shown!r}")
    after = termios.tcgetattr(slave)
    os.close(master)
    os.close(slave)
    restored = after[3] == before[3] and after[0] == before[0]
    return child.wait(), shown, restored


def main():
    failures = []

    code, shown, restored = session(["tool", "jwt"], TOKEN.encode() + b"\r")
    if code != 0 or TOKEN[:30].encode() in shown or f"{len(TOKEN)} character(s) read.".encode() not in shown:
        failures.append(f"a pasted token: exit {code}, shown {shown!r}")
    if b'"sub": "pasted"' not in shown or not restored:
        failures.append(f"a pasted token was not decoded or the terminal was left raw: {shown!r}")

    code, shown, restored = session(["tool", "jwt"], b"eyJhbGc\x03")
    if code != 130 or b"interrupted - nothing was read" not in shown or not restored:
        failures.append(f"Ctrl+C: exit {code}, restored {restored}, shown {shown!r}")
    if b"eyJhbGc" in shown:
        failures.append(f"Ctrl+C: the hidden paste was shown: {shown!r}")

    code, shown, restored = session(["tool", "noproxy"], b"localhost, .example.org\r",
                                    then=[(b"the address", b"[::1]:8080\r")])
    if code != 0 or b"localhost, .example.org" not in shown or b"[::1]:8080" not in shown or not restored:
        failures.append(f"a pasted NO_PROXY list and address: exit {code}, restored {restored}, shown {shown!r}")
    if b"The programs disagree about [::1]: 1 of the 7 goes to it directly and 6 through the proxy." not in shown:
        failures.append(f"a pasted NO_PROXY list and address were not both read: {shown!r}")

    # Both answers in one burst, as a paste of two lines arrives: the address read past the end of
    # the list is kept for the second prompt, not flushed away.
    code, shown, restored = session(["tool", "noproxy"], b"localhost, .example.org\r\n[::1]:8080\r\n")
    if code != 0 or b"the address and press Enter:\r\n[::1]:8080" not in shown or not restored:
        failures.append(f"a NO_PROXY list and address pasted at once: exit {code}, restored {restored}, shown {shown!r}")
    if b"The programs disagree about [::1]: 1 of the 7 goes to it directly and 6 through the proxy." not in shown:
        failures.append(f"a NO_PROXY list and address pasted at once were not both read: {shown!r}")

    code, shown, restored = session(["tool", "cert"], b"", wait_for=b"linkvetter")
    want = (b"linkvetter tool cert reads its certificates from standard input, and nothing is piped in. "
            b"Pipe the certificates in or name a file with --file")
    if code != 3 or want not in shown.replace(b"\r\n", b"\n"):
        failures.append(f"a bytes input on a terminal: exit {code}, shown {shown!r}")

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
