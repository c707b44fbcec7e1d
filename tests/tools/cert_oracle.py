#!/usr/bin/env python3
"""The certificate decoder against openssl x509: every certificate of the system bundle and of a
generated PKI, field by field."""
import base64
import concurrent.futures
import datetime
import ipaddress
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
SIG_NAMES = {
    "md5WithRSAEncryption": "MD5-RSA", "sha1WithRSAEncryption": "SHA1-RSA",
    "sha256WithRSAEncryption": "SHA256-RSA", "sha384WithRSAEncryption": "SHA384-RSA",
    "sha512WithRSAEncryption": "SHA512-RSA", "ecdsa-with-SHA1": "ECDSA-SHA1",
    "ecdsa-with-SHA256": "ECDSA-SHA256", "ecdsa-with-SHA384": "ECDSA-SHA384",
    "ecdsa-with-SHA512": "ECDSA-SHA512", "ED25519": "Ed25519",
}
CURVES = {"prime256v1": "P-256", "secp384r1": "P-384", "secp521r1": "P-521"}


def run(args, data=None):
    return subprocess.run(args, input=data, capture_output=True, check=False)


def pem_blocks(path):
    text = open(path, encoding="latin-1").read()
    return re.findall(r"-----BEGIN CERTIFICATE-----.*?-----END CERTIFICATE-----\n?", text, re.S)


def key_and_signature(text):
    """The public key and the signature algorithm of openssl's -text output, in the decoders' words."""
    view = {}
    sig = re.search(r"Signature Algorithm: (\S+)", text).group(1)
    if sig == "rsassaPss":
        hash_ = re.search(r"Hash Algorithm: sha(\d+)", text).group(1)
        view["signature_algorithm"] = f"SHA{hash_}-RSAPSS"
    else:
        view["signature_algorithm"] = SIG_NAMES.get(sig, sig)
    alg = re.search(r"Public Key Algorithm: (\S+)", text).group(1)
    bits = re.search(r"Public-Key: \((\d+) bit\)", text)
    if alg in ("rsaEncryption", "rsassaPss"):
        view["public_key"] = {"algorithm": "RSA", "bits": int(bits.group(1)), "curve": None}
    elif alg == "id-ecPublicKey":
        curve = re.search(r"ASN1 OID: (\S+)", text).group(1)
        view["public_key"] = {"algorithm": "ECDSA", "bits": int(bits.group(1)), "curve": CURVES.get(curve, curve)}
    else:
        view["public_key"] = {"algorithm": "Ed25519" if alg == "ED25519" else alg, "bits": None, "curve": None}
    return view


def sha1_fingerprints(pems, tmp):
    """openssl's SHA-1 digest of each certificate's DER, all in one openssl run (x509 -fingerprint
    hashes the same bytes, and would take a process per certificate)."""
    paths = []
    for k, pem in enumerate(pems):
        body = "".join(pem.strip().splitlines()[1:-1])
        paths.append(os.path.join(tmp, f"cert-{k}.der"))
        with open(paths[-1], "wb") as f:
            f.write(base64.b64decode(body))
    out = run(["openssl", "dgst", "-sha1", "-r", *paths]).stdout.decode().splitlines()
    digests = {line.split(" *", 1)[1]: line.split(" ", 1)[0] for line in out}
    return [digests[p] for p in paths]


def openssl_view(pem, sha1):
    """What openssl says about one certificate, in the decoder's terms; sha1 is its SHA-1 fingerprint."""
    out = run(["openssl", "x509", "-noout", "-text", "-fingerprint", "-sha256", "-serial", "-dates", "-subject",
               "-issuer", "-nameopt", "RFC2253,-esc_msb", "-ext", "subjectAltName"], pem.encode()).stdout.decode()
    view = {}
    view["subject"] = re.search(r"^subject=(.*)$", out, re.M).group(1)
    view["issuer"] = re.search(r"^issuer=(.*)$", out, re.M).group(1)
    serial = re.search(r"^serial=([0-9A-F]*)$", out, re.M).group(1).lower().lstrip("0")
    view["serial_number"] = serial or "00"
    for key, name in (("not_before", "notBefore"), ("not_after", "notAfter")):
        text = re.search(rf"^{name}=(.*)$", out, re.M).group(1)
        t = datetime.datetime.strptime(re.sub(" +", " ", text), "%b %d %H:%M:%S %Y GMT")
        view[key] = t.strftime("%Y-%m-%dT%H:%M:%SZ")
    view["fingerprint_sha256"] = re.search(r"sha256 Fingerprint=(.*)", out).group(1).replace(":", "").lower()
    view["fingerprint_sha1"] = sha1
    view.update(key_and_signature(out))
    sans = {"dns_names": [], "ip_addresses": [], "email_addresses": [], "uris": []}
    block = re.search(r"X509v3 Subject Alternative Name:.*?\n\s+(.*)\n", out)
    if block:
        for entry in block.group(1).split(", "):
            kind, _, value = entry.partition(":")
            if kind == "DNS":
                sans["dns_names"].append(value)
            elif kind == "IP Address":
                sans["ip_addresses"].append(str(ipaddress.ip_address(value)))
            elif kind == "email":
                sans["email_addresses"].append(value)
            elif kind == "URI":
                sans["uris"].append(value)
    view.update(sans)
    return view


def ours(binary, path):
    got = run([binary, "tool", "cert", "--file", path, "--json"])
    if got.returncode != 0:
        raise AssertionError(f"{path}: exit {got.returncode}: {got.stderr.decode()}")
    return json.loads(got.stdout)["data"]["certificates"]


def compare(binary, path, counts):
    blocks = pem_blocks(path)
    with concurrent.futures.ThreadPoolExecutor(max_workers=1) as ourselves:
        mine = ourselves.submit(ours, binary, path)
        with tempfile.TemporaryDirectory() as tmp:
            sha1s = sha1_fingerprints(blocks, tmp)
        # One openssl process per certificate, a few at a time: x509 reads the first certificate only.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            views = list(pool.map(openssl_view, blocks, sha1s))
        certs = mine.result()
    failures = []
    if len(certs) != len(blocks):
        return [f"{path}: {len(certs)} certificates read, openssl sees {len(blocks)}"]
    for want, cert in zip(views, certs):
        cert = dict(cert)
        cert["ip_addresses"] = [str(ipaddress.ip_address(a)) for a in cert["ip_addresses"]]
        for key, value in want.items():
            counts[0] += 1
            if cert[key] != value:
                failures.append(f"{path} #{cert['number']} {key}: ours {cert[key]!r}, openssl {value!r}")
    return failures


def main():
    binary = sys.argv[1]
    if not shutil.which("openssl"):
        print("the openssl command is not there")
        return 77
    counts = [0]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        made = run(["sh", os.path.join(HERE, "pki.sh"), tmp])
        if made.returncode != 0:
            print(open(os.path.join(tmp, "gen.log")).read())
            return 1
        names = sorted(f for f in os.listdir(tmp) if f.endswith(".pem"))
        for name in names:
            failures += compare(binary, os.path.join(tmp, name), counts)
        v1 = run(["openssl", "x509", "-noout", "-text", "-in", os.path.join(tmp, "v1.pem")]).stdout.decode()
        assert "Version: 1 (0x0)" in v1, "the PKI holds no v1 certificate"
    if os.path.exists(BUNDLE):
        failures += compare(binary, BUNDLE, counts)
    else:
        failures.append("the system bundle is missing")
    for f in failures:
        print(f)
    print(f"{counts[0] - len(failures)} of {counts[0]} fields agree with openssl")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
