#!/usr/bin/env python3
"""Checks of the lab's own judges, which need neither root nor the binary: a schema check that
accepted anything, or a capture reader that saw nothing, would let every scenario pass."""

import base64
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import capture  # noqa: E402
import checks  # noqa: E402
import schema  # noqa: E402
from servers import DNS, TLS  # noqa: E402


def conforming(node):
    """The smallest document a node accepts."""
    if node.kind == "object":
        return {name: (None if child.null else conforming(child)) for name, child in node.keys}
    return {"array": [], "string": "", "number": 0, "boolean": False}[node.kind]


def with_finding(doc, kind, fill=None):
    finding = conforming(schema.FINDING)
    finding["kind"] = kind
    for name, node in schema.BODIES:
        finding[name] = conforming(node) if name == (fill or kind) else None
    doc["layers"] = [dict(conforming(schema.LAYER), findings=[finding])]
    return doc


class SchemaTest(unittest.TestCase):
    def test_departures_are_named(self):
        def drop(key):
            return lambda d: d.pop(key)

        def set_at(path, value):
            def apply(d):
                *parents, last = path.split(".")
                for p in parents:
                    d = d[p]
                d[last] = value
            return apply

        cases = [
            ("an undeclared key", set_at("debug", True), "carries undeclared 'debug'"),
            ("a missing key", drop("verdict"), "lacks 'verdict'"),
            ("null where not allowed", set_at("run.target", None), "run.target is null"),
            ("a text for a number", set_at("verdict.exit_code", "5"), "verdict.exit_code is string"),
            ("a fraction for a number", set_at("run.duration_ms", 1.5), "run.duration_ms is fraction"),
            ("a boolean for a number", set_at("verdict.exit_code", True), "is boolean, declared number"),
            ("a null list item", set_at("notes", [None]), "notes[0] is null"),
            ("keys out of order", lambda d: d.update({"tool": d.pop("tool")}), "out of order"),
        ]
        for label, mutate, expected in cases:
            with self.subTest(label):
                doc = conforming(schema.REPORT)
                self.assertEqual(schema.problems(doc), [])
                mutate(doc)
                self.assertTrue(any(expected in p for p in schema.problems(doc)), schema.problems(doc))

    def test_each_finding_fills_the_body_of_its_kind(self):
        for name, _ in schema.BODIES:
            with self.subTest(name):
                doc = with_finding(conforming(schema.REPORT), name)
                self.assertEqual(schema.problems(doc) + schema.body_problems(doc), [])
        wrong = with_finding(conforming(schema.REPORT), "tcp_connect", fill="tls_handshake")
        self.assertEqual(len(schema.body_problems(wrong)), 1)


class BudgetTest(unittest.TestCase):
    @staticmethod
    def outcome(durations, body="name_resolution"):
        findings = [{"kind": body, "summary": "", body: {"duration_ms": d}} for d in durations]
        return checks.Outcome(0, "", "", report={"layers": [{"id": "L1", "findings": findings}]})

    def test_took_sums_sequential_attempts_and_takes_the_longest_parallel_one(self):
        cases = [
            ("three queries in one second", (333, 333, 332), True, 1000, True),
            ("three queries each given the whole second", (1000, 1000, 1000), True, 1100, False),
            ("parallel attempts within the limit", (900, 1000), False, 1000, True),
            ("one parallel attempt past the limit", (10, 1200), False, 1000, False),
            ("no findings to time", (), True, 1000, False),
        ]
        for label, durations, summed, limit, kept in cases:
            with self.subTest(label):
                problems = checks.Took("L1", limit, summed)(self.outcome(durations))
                self.assertEqual(problems == [], kept, problems)


def frame(src, dst, proto, sport, dport, flags=0):
    family = socket.AF_INET6 if ":" in src else socket.AF_INET
    transport = struct.pack("!HH", sport, dport)
    transport += struct.pack("!IIBBHHH", 0, 0, 0x50, flags, 0, 0, 0) if proto == 6 else struct.pack("!HH", 8, 0)
    s, d = socket.inet_pton(family, src), socket.inet_pton(family, dst)
    if family == socket.AF_INET:
        ip = struct.pack("!BBHHHBBH", 0x45, 0, 20 + len(transport), 0, 0, 64, proto, 0) + s + d
        ethertype = 0x0800
    else:
        ip = struct.pack("!IHBB", 0x60000000, len(transport), proto, 64) + s + d
        ethertype = 0x86DD
    return b"\0" * 12 + struct.pack("!H", ethertype) + ip + transport


def pcap(frames):
    out = struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1)
    for f in frames:
        out += struct.pack("<IIII", 0, 0, len(f), len(f)) + f
    return out


class CaptureTest(unittest.TestCase):
    SERVERS = (DNS("127.53.0.1"), TLS("valid", "shop.vetlab.test", "2001:db8::10"))
    CANARY = frame("127.0.0.1", capture.CANARY[0], 17, 40000, capture.CANARY[1])

    def read(self, frames):
        with tempfile.NamedTemporaryFile(suffix=".pcap") as f:
            f.write(pcap(frames))
            f.flush()
            return capture.contacts(capture.read_pcap(f.name), self.SERVERS)

    def test_contacts_are_what_the_run_started(self):
        cases = [
            ("a query and its reply", [frame("127.0.0.1", "127.53.0.1", 17, 41000, 53),
                                       frame("127.53.0.1", "127.0.0.1", 17, 53, 41000)],
             [("udp", "127.53.0.1", 53)]),
            ("a connection over IPv6", [frame("::1", "2001:db8::10", 6, 42000, 443, 0x02),
                                        frame("2001:db8::10", "::1", 6, 443, 42000, 0x12),
                                        frame("::1", "2001:db8::10", 6, 42000, 443, 0x10)],
             [("tcp", "2001:db8::10", 443)]),
            ("a datagram to a stranger", [frame("127.0.0.1", "127.99.0.1", 17, 43000, 53)],
             [("udp", "127.99.0.1", 53)]),
            ("nothing at all", [], []),
        ]
        for label, frames, expected in cases:
            with self.subTest(label):
                self.assertEqual(self.read([self.CANARY, *frames, self.CANARY]), (expected, True))

    def test_a_capture_without_both_canaries_is_not_whole(self):
        self.assertEqual(self.read([self.CANARY]), ([], False))


class UnsentTest(unittest.TestCase):
    """The credential search finds each form a client could send a password in, split across segments
    or not, and passes a clean request."""

    CHECK = checks.Unsent("alice", "s3cret-pac", b"GET /proxy.pac")
    REQUEST = b"GET /proxy.pac HTTP/1.1\r\nHost: pac.test\r\n"

    def judge(self, *segments):
        packets = [capture.Packet("tcp", "127.0.0.1", 40000, "127.32.0.1", 80, payload=s) for s in segments]
        return self.CHECK(checks.Outcome(0, "", "", streams=capture.streams(packets), capture_whole=True))

    def test_every_form_is_found(self):
        cases = {
            "a Basic header": b"Authorization: Basic YWxpY2U6czNjcmV0LXBhYw==\r\n",
            "a header in other letters": b"AUTHORIZATION: Bearer x\r\n",
            "the password as written": b"X-Pass: S3CRET-PAC\r\n",
            "percent-encoded": b"X-Pass: %73%33%63%72%65%74%2D%70%61%63\r\n",
            "base64 at an offset": b"X-Pass: " + base64.b64encode(b"xy:s3cret-pac;") + b"\r\n",
        }
        for label, line in cases.items():
            with self.subTest(label):
                self.assertTrue(self.judge(self.REQUEST + line[:9], line[9:] + b"\r\n"))

    def test_a_clean_request_passes_and_an_empty_capture_does_not(self):
        self.assertEqual(self.judge(self.REQUEST + b"\r\n"), [])
        self.assertTrue(self.judge())


class RequiredTest(unittest.TestCase):
    """A scenario that cannot run (here: run by a user who may not make namespaces) is skipped, and
    fails instead when LV_LAB_REQUIRED is set, as CI sets it."""

    def run_unprivileged(self, required):
        here = os.path.dirname(os.path.abspath(__file__))
        with tempfile.TemporaryDirectory(prefix="lv-lab-required-") as copy:
            for name in os.listdir(here):
                if name.endswith(".py"):
                    shutil.copy(os.path.join(here, name), copy)
            os.chmod(copy, 0o755)
            env = {k: v for k, v in os.environ.items() if k != "LV_LAB_REQUIRED"}
            if required is not None:
                env["LV_LAB_REQUIRED"] = required
            scenario = subprocess.run([sys.executable, os.path.join(copy, "lab.py"), "--list"], env=env,
                                      capture_output=True, text=True, check=True).stdout.split()[0]
            command = [sys.executable, os.path.join(copy, "lab.py"), "--binary", "/bin/true", scenario]
            if os.geteuid() == 0:
                command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *command]
            done = subprocess.run(command, env=env, capture_output=True, text=True, cwd=copy, timeout=30)
            return done.returncode, done.stdout

    def test_a_scenario_that_cannot_run_fails_only_when_required(self):
        for required, code, word in [(None, 77, "skipped"), ("0", 77, "skipped"), ("1", 1, "failed")]:
            with self.subTest(required=required):
                got, out = self.run_unprivileged(required)
                self.assertEqual(got, code, out)
                self.assertIn(word, out)


if __name__ == "__main__":
    unittest.main()
