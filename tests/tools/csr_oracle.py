#!/usr/bin/env python3
"""The CSR decoder against openssl req -text -verify over requests openssl made: each key type,
with and without names, a challenge password, and a signature damaged after signing."""
import ipaddress
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from cert_oracle import key_and_signature

CONFIG = """[req]
distinguished_name = dn
attributes = attrs
prompt = no
[dn]
CN = pw.test
[attrs]
challengePassword = not-to-be-shown
"""


def run(args, data=None):
    return subprocess.run(args, input=data, capture_output=True, check=False)


def make(tmp):
    reqs = {}
    specs = {
        "rsa1024": ["-newkey", "rsa:1024"], "rsa2048": ["-newkey", "rsa:2048"], "rsa4096": ["-newkey", "rsa:4096"],
        "p256": ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"],
        "p384": ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-384"],
        "ed25519": ["-newkey", "ed25519"],
    }
    for name, key in specs.items():
        for sans in (False, True):
            out = os.path.join(tmp, f"{name}{'-san' if sans else ''}.csr")
            ext = ["-addext", "subjectAltName=DNS:a.example.test,DNS:*.b.example.test,IP:192.0.2.1,IP:2001:db8::2,"
                   "email:x@example.test"] if sans else []
            made = run(["openssl", "req", "-new", "-nodes", "-keyout", out + ".key", "-subj", f"/CN={name}.test/O=Lab",
                        "-out", out] + key + ext)
            assert made.returncode == 0, made.stderr.decode()
            reqs[out] = True
    conf = os.path.join(tmp, "pw.cnf")
    with open(conf, "w") as f:
        f.write(CONFIG)
    pw = os.path.join(tmp, "pw.csr")
    assert run(["openssl", "req", "-new", "-nodes", "-newkey", "rsa:2048", "-keyout", pw + ".key", "-config", conf,
                "-sha1", "-out", pw]).returncode == 0
    reqs[pw] = True
    der = run(["openssl", "req", "-in", os.path.join(tmp, "p256-san.csr"), "-outform", "DER"]).stdout
    tampered = os.path.join(tmp, "tampered.der")
    with open(tampered, "wb") as f:
        f.write(der[:-1] + bytes([der[-1] ^ 1]))
    reqs[tampered] = False
    return reqs


def openssl_view(path):
    form = "DER" if path.endswith(".der") else "PEM"
    out = run(["openssl", "req", "-in", path, "-inform", form, "-noout", "-text", "-verify", "-subject", "-nameopt",
               "RFC2253,-esc_msb"])
    text = out.stdout.decode() + out.stderr.decode()
    view = {"subject": re.search(r"^subject=(.*)$", text, re.M).group(1)}
    view["signature_valid"] = "verify OK" in text or "self-signature ok" in text
    view.update(key_and_signature(text))
    sans = {"dns_names": [], "ip_addresses": [], "email_addresses": []}
    block = re.search(r"X509v3 Subject Alternative Name:.*?\n\s+(.*)\n", text)
    if block:
        for entry in block.group(1).split(", "):
            kind, _, value = entry.partition(":")
            key = {"DNS": "dns_names", "IP Address": "ip_addresses", "email": "email_addresses"}.get(kind)
            if key:
                sans[key].append(str(ipaddress.ip_address(value)) if kind == "IP Address" else value)
    view.update(sans)
    view["challenge_password"] = "challengePassword" in text
    return view


def main():
    binary = sys.argv[1]
    if not shutil.which("openssl"):
        print("the openssl command is not there")
        return 77
    failures, compared = [], 0
    with tempfile.TemporaryDirectory() as tmp:
        for path, valid in make(tmp).items():
            got = run([binary, "tool", "csr", "--file", path, "--json"])
            if got.returncode != 0:
                failures.append(f"{path}: exit {got.returncode}: {got.stderr.decode()}")
                continue
            doc = json.loads(got.stdout)
            ours = doc["data"]["request"]
            ours["ip_addresses"] = [str(ipaddress.ip_address(a)) for a in ours["ip_addresses"]]
            want = openssl_view(path)
            if want["signature_valid"] != valid:
                failures.append(f"{path}: openssl says the signature verifies: {want['signature_valid']}")
            for key, value in want.items():
                compared += 1
                if ours[key] != value:
                    failures.append(f"{path} {key}: ours {ours[key]!r}, openssl {value!r}")
            if b"not-to-be-shown" in got.stdout:
                failures.append(f"{path}: the challenge password was shown")
    for f in failures:
        print(f)
    print(f"{compared - len(failures)} of {compared} fields agree with openssl")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
