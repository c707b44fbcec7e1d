"""Certificate chains for the lab's TLS servers, made with the openssl command.

Every chain hangs off a small set of authorities (the lab root, an issuing CA under it, and one named
like an inspection product); a profile says how the leaf deviates from a sound one. Issuance goes
through `openssl ca` because it is the only openssl 3.0 command that takes explicit validity dates.
"""

import datetime
import os
import subprocess
from dataclasses import dataclass

ORG = "Link Vetter Lab"


@dataclass(frozen=True)
class Authority:
    subject: str
    issuer: str | None  # name of the issuing authority; None for a root


AUTHORITIES = {
    "root": Authority(f"/O={ORG}/CN={ORG} Root CA", None),
    "issuing": Authority(f"/O={ORG}/CN={ORG} Issuing CA", "root"),
    # Named the way an inspection proxy names the authority it re-signs with.
    "mitmproxy": Authority("/O=mitmproxy/CN=mitmproxy", None),
}


@dataclass(frozen=True)
class Profile:
    issuer: str | None = "issuing"  # None: the leaf signs itself
    names: str = "host"  # host: the host itself; other: a name that is not the host; none: CN only
    valid: str = "now"  # now, past, future
    send_issuer: bool = True  # serve the issuing CA beside the leaf
    key: str = "ec"  # ec (P-256) or rsa1024, a key too small for the library's default security level
    md: str = "sha256"  # the digest the issuer signs the leaf with (sha1 for an old chain)
    key_id: bool = True  # the leaf names its issuer's key (authority key identifier)


PROFILES = {
    "valid": Profile(),
    "expired": Profile(valid="past"),
    "not_yet_valid": Profile(valid="future"),
    "wrong_name": Profile(names="other"),
    "cn_only": Profile(names="none"),
    "self_signed": Profile(issuer=None),
    "missing_intermediate": Profile(send_issuer=False),
    "inspection": Profile(issuer="mitmproxy", send_issuer=False),
}

# Chains only an old server still presents; a server presenting one needs "-cipher DEFAULT@SECLEVEL=0".
OLD_PROFILES = {
    "weak": Profile(key="rsa1024", md="sha1"),
}

# Chains only OpenSSL's strict checking (VERIFY_X509_STRICT) refuses.
STRICT_PROFILES = {
    "no_key_id": Profile(key_id=False),
}

_KEYS = {
    "ec": ["-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"],
    "rsa1024": ["-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"],
}


@dataclass
class Chain:
    """The files one server needs, and the anchor a client would trust it with."""

    leaf: str
    key: str
    served: str  # certificates sent after the leaf (may be empty)
    anchor: str  # the root the chain leads to


_CA_CONFIG = """[ ca ]
default_ca = lab
[ lab ]
database = {dir}/index.txt
serial = {dir}/serial
new_certs_dir = {dir}/issued
default_md = sha256
policy = any
unique_subject = no
[ any ]
commonName = optional
[ authority ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
"""

_LEAF_EXTENSIONS = """[ leaf ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
"""


def _stamp(moment):
    return moment.strftime("%Y%m%d%H%M%SZ")


def _window(valid):
    now = datetime.datetime.now(datetime.timezone.utc)
    day = datetime.timedelta(days=1)
    windows = {
        "now": (now - day, now + 30 * day),
        "past": (now - 400 * day, now - 35 * day),
        "future": (now + 365 * day, now + 730 * day),
        # Authorities outlive every leaf window, so a leaf's own dates are what a client trips on.
        "authority": (now - 3650 * day, now + 3650 * day),
    }
    start, end = windows[valid]
    return _stamp(start), _stamp(end)


def _run(args):
    done = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed: {done.stderr.strip()}")


class PKI:
    """Generates into one folder; each authority and each (profile, host) leaf is made once."""

    def __init__(self, folder):
        self.dir = folder
        os.makedirs(os.path.join(folder, "issued"), exist_ok=True)
        open(os.path.join(folder, "index.txt"), "a").close()
        self.config = os.path.join(folder, "ca.cnf")
        with open(self.config, "w") as f:
            f.write(_CA_CONFIG.format(dir=folder))
        self._made = {}

    def _path(self, name, ext):
        return os.path.join(self.dir, f"{name}.{ext}")

    def _issue(self, name, subject, issuer, extensions, window, extfile=None, key_kind="ec", md="sha256"):
        key, csr, cert = self._path(name, "key"), self._path(name, "csr"), self._path(name, "pem")
        _run(["openssl", "genpkey", *_KEYS[key_kind], "-out", key])
        _run(["openssl", "req", "-new", "-key", key, "-subj", subject, "-out", csr])
        args = ["openssl", "ca", "-batch", "-config", self.config, "-in", csr, "-out", cert, "-notext",
                "-preserveDN", "-rand_serial", "-extensions", extensions, "-startdate", window[0],
                "-enddate", window[1], "-md", md]
        if extfile:
            args += ["-extfile", extfile]
        if issuer is None:
            args += ["-selfsign", "-keyfile", key]
        else:
            args += ["-cert", self._path(issuer, "pem"), "-keyfile", self._path(issuer, "key")]
        _run(args)
        return cert, key

    def authority(self, name):
        if name not in self._made:
            a = AUTHORITIES[name]
            if a.issuer:
                self.authority(a.issuer)
            self._made[name] = self._issue(name, a.subject, a.issuer, "authority", _window("authority"))
        return self._made[name][0]

    def anchor_of(self, name):
        """The root above an authority."""
        while AUTHORITIES[name].issuer:
            name = AUTHORITIES[name].issuer
        return self.authority(name)

    def chain(self, profile_name, host):
        key = (profile_name, host)
        if key in self._made:
            return self._made[key]
        p = PROFILES.get(profile_name) or OLD_PROFILES.get(profile_name) or STRICT_PROFILES[profile_name]
        name = f"{profile_name}-{host}"
        names = {"host": [host], "other": [f"elsewhere.{host}"], "none": []}[p.names]
        extfile = self._path(name, "ext")
        with open(extfile, "w") as f:
            f.write(_LEAF_EXTENSIONS)
            if names:
                f.write("subjectAltName = " + ", ".join(f"DNS:{n}" for n in names) + "\n")
            if p.issuer is not None:
                # openssl 3 adds one unless told "none"
                f.write(f"authorityKeyIdentifier = {'keyid:always' if p.key_id else 'none'}\n")
        if p.issuer:
            self.authority(p.issuer)
        leaf, leaf_key = self._issue(name, f"/O={ORG}/CN={host}", p.issuer, "leaf", _window(p.valid), extfile,
                                     p.key, p.md)
        served = self._path(name, "served")
        with open(served, "w") as out:
            if p.issuer and p.send_issuer and AUTHORITIES[p.issuer].issuer:
                with open(self.authority(p.issuer)) as f:
                    out.write(f.read())
        anchor = self.anchor_of(p.issuer) if p.issuer else leaf
        made = Chain(leaf=leaf, key=leaf_key, served=served, anchor=anchor)
        self._made[key] = made
        return made
