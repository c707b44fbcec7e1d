#!/usr/bin/env python3
"""The JWT decoder against PyJWT's unverified decode: header, claims and times of tokens PyJWT made."""
import concurrent.futures
import datetime
import functools
import json
import os
import subprocess
import sys
import tempfile

try:
    import jwt
    from jwt import api_jws
    from cryptography.hazmat.primitives.asymmetric import ec, ed25519, rsa
except ImportError:
    # Debian's python3-jwt lives beside the system interpreter, which another python3 on PATH may hide.
    SYSTEM = "/usr/bin/python3"
    if os.path.exists(SYSTEM) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM):
        os.execv(SYSTEM, [SYSTEM] + sys.argv)
    print("PyJWT or cryptography is not installed")
    sys.exit(77)


def rfc3339(seconds):
    t = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc) + datetime.timedelta(seconds=seconds)
    text = t.strftime("%Y-%m-%dT%H:%M:%S")
    if t.microsecond:
        text += ("." + f"{t.microsecond:06d}").rstrip("0")
    return text + "Z"


def tokens():
    rsa_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    keys = {
        "HS256": b"k" * 32, "HS384": b"k" * 48, "HS512": b"k" * 64,
        "RS256": rsa_key, "RS512": rsa_key, "PS256": rsa_key,
        "ES256": ec.generate_private_key(ec.SECP256R1()), "ES384": ec.generate_private_key(ec.SECP384R1()),
        "ES512": ec.generate_private_key(ec.SECP521R1()), "EdDSA": ed25519.Ed25519PrivateKey.generate(),
    }
    now = 1_700_000_000
    claims = [
        {"sub": "alice", "iat": now, "nbf": now, "exp": now + 3600},
        {"sub": "bob", "exp": now - 10, "aud": ["a", "b"], "nested": {"x": [1, 2.5, None, True]}},
        {"iat": now + 0.25, "exp": 253402300799, "name": "Zoë ☃", "esc": "a\"b\\c\n"},
        {},
    ]
    out = []
    for alg, key in keys.items():
        for i, c in enumerate(claims):
            headers = {"kid": f"key-{i}", "x-extra": [1, {"y": "z"}]} if i % 2 else None
            out.append(("claims", jwt.encode(c, key, algorithm=alg, headers=headers)))
    out.append(("header", api_jws.encode(b'{"a":1}', keys["HS256"], algorithm="HS256",
                                         headers={"b64": False, "crit": ["b64"]})))
    inner = jwt.encode({"sub": "inner"}, keys["HS256"], algorithm="HS256")
    out.append(("header", api_jws.encode(inner.encode(), keys["ES256"], algorithm="ES256", headers={"cty": "JWT"})))
    return out


def decoded(binary, tmp, numbered):
    """The decoder's run on one token, from a file of its own."""
    n, token = numbered
    path = os.path.join(tmp, f"token-{n}.txt")
    with open(path, "w") as f:
        f.write(token + "\n")
    return subprocess.run([binary, "tool", "jwt", "--file", path, "--json"], capture_output=True, check=False)


def main():
    binary = sys.argv[1]
    failures, compared = [], 0
    made = tokens()
    with tempfile.TemporaryDirectory() as tmp:
        # Each token is a run of its own; a few run at a time.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            runs = list(pool.map(functools.partial(decoded, binary, tmp), enumerate(t for _, t in made)))
        for (kind, token), got in zip(made, runs):
            if got.returncode != 0:
                failures.append(f"{token[:40]}: exit {got.returncode}: {got.stderr.decode()}")
                continue
            data = json.loads(got.stdout)["data"]
            header = jwt.get_unverified_header(token)
            compared += 1
            if json.loads(data["header"]) != header:
                failures.append(f"{token[:40]}: header {data['header']} against {header}")
            if kind != "claims":
                continue
            claims = jwt.decode(token, options={"verify_signature": False})
            compared += 1
            if json.loads(data["payload"]) != claims:
                failures.append(f"{token[:40]}: claims {data['payload']} against {claims}")
            for name in ("iat", "nbf", "exp"):
                compared += 1
                want = rfc3339(claims[name]) if name in claims else None
                if data["times"][name] != want:
                    failures.append(f"{token[:40]}: {name} {data['times'][name]} against {want}")
    for f in failures:
        print(f)
    print(f"{compared - len(failures)} of {compared} comparisons agree with PyJWT")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
