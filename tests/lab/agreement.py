"""Each runtime row of the trust matrix held to the runtime itself.

A row says "this runtime, as installed here, would accept (or refuse) this chain". Each scenario below
builds a server chain and a trust setup, runs the binary, and then runs every executable a row names
against the same server, from the same namespace, with the same environment: the curl command,
`git ls-remote`, Python's `urllib.request.urlopen`, `pip download` from the server as an index, Node.js's
`https.get` and Java's `HttpsURLConnection`. An assessed row must say what its runtime did at TLS; a row
that is not assessed is recorded with what its runtime did, since its reason says our rules could not know.

The namespace's /etc/ssl is the lab's own: its CA bundle holds the authorities the world names and its
Java store (certs/java/cacerts, which Debian's JDKs link their cacerts to) the ones the setup imports.
Every node line the bootstrap caches (its oracle cache) stands on PATH in a folder of its own, ahead of the
machine's: the lines before tls.getCACertificates (18, 20, 22.14), whose bundled list the probe reads, and
24, which reports its lists and knows NODE_USE_SYSTEM_CA. Each gives a row of its own, held to its own binary.
"""

import concurrent.futures
import os
import shlex
import shutil
import subprocess
import time
from dataclasses import dataclass

import world as worlds
from checks import ANY, Hidden, Layer
from model import Run, Scenario, World
from steps import PLACEHOLDER, foreign_write
from servers import DNS, TLS

HERE = os.path.dirname(os.path.abspath(__file__))
JAVA_PROBE = os.path.join(HERE, "agreement", "Probe.java")

HOST = "pay.agreelab.test"
ADDRESS = "127.20.0.1"
RESOLVER = "127.53.0.1"
URL = f"https://{HOST}/"
# The cached node lines, each in its own PATH folder; the last has tls.getCACertificates and NODE_USE_SYSTEM_CA.
LAB_NODES = ("18.20.8", "20.20.2", "22.14.0", "24.24.0")
PATH = "{bin}:{node_dirs}:/usr/sbin:/usr/bin:/sbin:/bin"
# One runtime's attempt; each asks the server once and waits up to 15 s for it (on a busy machine under the
# sanitizers a 5 s wait has run out).
RUNTIME_SECONDS = 20
OWN_STORE_PASSWORD = "lab-s3cret-pw"  # the password of the account's own Java store, which no output may show
MOST_ROWS = 16  # rows tried in one run, however many installations the machine has
AT_ONCE = 4  # runtimes asked side by side
DEADLINE = 120  # seconds for one scenario (its CTest limit is 150): the binary, then every runtime once

# Node's error codes for a chain it refused (anything else is a fault of the scenario, not a verdict).
NODE_REFUSALS = ("UNABLE_TO_GET_ISSUER_CERT", "UNABLE_TO_GET_ISSUER_CERT_LOCALLY", "UNABLE_TO_VERIFY_LEAF_SIGNATURE",
                 "SELF_SIGNED_CERT_IN_CHAIN", "DEPTH_ZERO_SELF_SIGNED_CERT", "CERT_HAS_EXPIRED", "CERT_NOT_YET_VALID",
                 "CERT_UNTRUSTED", "CERT_SIGNATURE_FAILURE", "CERT_CHAIN_TOO_LONG", "INVALID_CA")

NODE_CLIENT = """
const refusals = new Set(%s);
const req = require('https').get(process.argv[1], (r) => { console.log('accepted ' + r.statusCode); process.exit(0); });
req.setTimeout(15000, () => { console.log('error timed out'); process.exit(0); });
req.on('error', (e) => { console.log((refusals.has(e.code) ? 'refused ' : 'error ') + e.code + ' ' + e.message); process.exit(0); });
""" % repr(list(NODE_REFUSALS))

PYTHON_CLIENT = """
import ssl, sys, urllib.error, urllib.request
try:
    print("accepted", urllib.request.urlopen(sys.argv[1], timeout=15).status)
except urllib.error.HTTPError as e:
    print("accepted", e.code)
except urllib.error.URLError as e:
    print("refused" if isinstance(e.reason, ssl.SSLCertVerificationError) else "error", e.reason)
"""


def oracle_node(line):
    """The cached node of a line, found the way scripts/oracle-node.sh stores it."""
    cache = os.environ.get("LV_ORACLE_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache"), "linkvetter-oracle")
    node = os.path.join(cache, f"node-{line}", "bin", "node")
    if not os.access(node, os.X_OK):
        raise RuntimeError(f"node {line} is not in {cache}: run scripts/bootstrap.sh (scripts/oracle-node.sh)")
    return node


def node_column(line):
    """The column of a lab node's row: "node" and its major version."""
    return f"node {line.split('.')[0]}"


def strict_python():
    """A Python whose default context checks OpenSSL's strict rules (3.13 and later), from pyenv's versions."""
    root = os.environ.get("PYENV_ROOT") or os.path.join(os.path.expanduser("~"), ".pyenv")
    versions = os.path.join(root, "versions")
    found = []
    for name in os.listdir(versions) if os.path.isdir(versions) else ():
        parts = name.split(".")
        if len(parts) == 3 and all(p.isdigit() for p in parts) and (int(parts[0]), int(parts[1])) >= (3, 13):
            found.append(((int(parts[0]), int(parts[1]), int(parts[2])), os.path.join(versions, name, "bin", "python3")))
    usable = [path for _, path in sorted(found) if os.access(path, os.X_OK)]
    if not usable:
        raise RuntimeError(f"no Python 3.13 or later under {versions}: the strict scenario needs one (pyenv install 3.13)")
    return usable[0]


def _jdk(tool):
    found = shutil.which(tool)
    if not found:
        raise RuntimeError(f"{tool} is missing: run scripts/bootstrap.sh (a Debian JDK package)")
    return found


def _harness(argv):
    subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, timeout=60, check=True)


@dataclass(frozen=True)
class Setup:
    """What the world holds beyond its servers and CA bundle: the authority imported into its Java store,
    and the account's ~/.gitconfig ({root} names the lab root's PEM file)."""

    java_store: str = "mitmproxy"
    gitconfig: str = ""
    strict_python: bool = False  # a Python checking OpenSSL's strict rules first on PATH, as python3
    own_store: str = ""  # the authority of a PKCS12 store of the account's own ({own_store}), when there is one

    def __call__(self, live):
        started = time.monotonic()
        try:
            return self._make(live)
        finally:
            print(f"agreement: the setup took {time.monotonic() - started:.1f}s")

    def _make(self, live):
        made = os.path.join(live.workdir, "agreement")
        bin_dir = os.path.join(made, "bin")
        os.makedirs(bin_dir)
        root, issuing, hashed = (os.path.join(made, n) for n in ("root.pem", "issuing.pem", "hashed"))
        shutil.copy(live.pki.authority("root"), root)
        shutil.copy(live.pki.authority("issuing"), issuing)
        os.makedirs(hashed)  # the root under the hashed name OpenSSL looks a directory up by
        shutil.copy(root, os.path.join(hashed, "root.pem"))
        _harness(["openssl", "rehash", hashed])
        node_dirs = [os.path.join(made, f"node-{line}") for line in LAB_NODES]
        for line, folder in zip(LAB_NODES, node_dirs):
            os.makedirs(folder)
            os.symlink(oracle_node(line), os.path.join(folder, "node"))
        if self.strict_python:
            os.symlink(strict_python(), os.path.join(bin_dir, "python3"))
        store = os.path.join(worlds.NETNS_ETC, live.ns.name, "ssl", "certs", "java", "cacerts")
        os.makedirs(os.path.dirname(store), exist_ok=True)
        classes = os.path.join(made, "classes")
        # The client is compiled once here rather than launched from source per row, which costs seconds
        # each time; both JVMs start side by side.
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            done = [pool.submit(_harness, [_jdk("keytool"), "-importcert", "-noprompt", "-storetype", "JKS",
                                           "-keystore", store, "-storepass", "changeit", "-alias", "lab",
                                           "-file", live.pki.authority(self.java_store)]),
                    pool.submit(_harness, [_jdk("javac"), "-d", classes, JAVA_PROBE])]
        own = os.path.join(made, "trust.p12")
        if self.own_store:
            _harness([_jdk("keytool"), "-importcert", "-noprompt", "-storetype", "PKCS12", "-keystore", own,
                      "-storepass", OWN_STORE_PASSWORD, "-alias", "lab", "-file", live.pki.authority(self.own_store)])
        for d in done:
            d.result()
        if self.gitconfig:
            with open(os.path.join(live.home, ".gitconfig"), "w") as f:
                f.write(self.gitconfig.format(root=root))
        return {"root": root, "issuing": issuing, "hashed": hashed, "bin": bin_dir, "classes": classes,
                "node_dirs": ":".join(node_dirs), "own_store": own}


def _inside(live, env, argv):
    """One runtime's attempt inside the world, under exactly the binary's environment, from the account's
    home (so no repository or project file around the harness is read)."""
    inner = ["env", "-i", *[f"{k}={v}" for k, v in env.items()], *argv]
    try:
        done = subprocess.run(live.ns.exec_args(inner), stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=RUNTIME_SECONDS, cwd=live.home, env={"PATH": os.environ.get("PATH", "")})
    except subprocess.TimeoutExpired:
        return 124, "", f"still running after {RUNTIME_SECONDS}s"
    return done.returncode, done.stdout, done.stderr


def _first_word(out):
    words = out.split()
    return (words[0], out.strip()) if words and words[0] in ("accepted", "refused") else ("error", out.strip())


def _curl(live, env, row):
    rc, out, err = _inside(live, env, [row["instance"], "-sS", "-o", "/dev/null", "--max-time", "5", URL])
    # 60: the peer's certificate could not be authenticated with the known CA certificates
    return {0: "accepted", 60: "refused"}.get(rc, "error"), f"exit {rc} {err.strip()}"


def _git(live, env, row):
    rc, out, err = _inside(live, env, [row["instance"], "ls-remote", URL])
    said = err.strip()
    # s_server's status page is no repository: an answer of any kind means git got past TLS.
    if rc == 0 or "not valid: is this a git repository" in said or "returned error" in said:
        return "accepted", said
    tls = ("certificate", "SSL", "TLS", "handshake")
    return ("refused" if "unable to access" in said and any(w in said for w in tls) else "error"), said


def _python(live, env, row):
    rc, out, err = _inside(live, env, [row["instance"], "-c", PYTHON_CLIENT, URL])
    return _first_word(out or err)


def _pip(live, env, row):
    dest = os.path.join(live.workdir, "agreement", "downloads")
    rc, out, err = _inside(live, env, [row["instance"], "-m", "pip", "download", "--no-deps", "--no-cache-dir",
                                       "--disable-pip-version-check", "--retries", "0", "--timeout", "15", "-d", dest,
                                       "--index-url", f"{URL}simple/", "labpkg"])
    said = (out + err).strip()
    if "CERTIFICATE_VERIFY_FAILED" in said:
        return "refused", said
    # The status page holds no link, so pip read the index and found no release.
    if "No matching distribution found for labpkg" in said:
        return "accepted", said
    return "error", said


def _node(live, env, row):
    rc, out, err = _inside(live, env, [row["instance"], "-e", NODE_CLIENT, URL])
    return _first_word(out or err)


def _java(live, env, row):
    java = os.path.join(row["instance"], "bin", "java")
    # Flags that only make the JVM start lighter; trust comes from its store as always.
    rc, out, err = _inside(live, env, [java, "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-cp", live.fields["classes"],
                                       "Probe", URL])
    return _first_word(out or err)


CLIENTS = {"curl": _curl, "git": _git, "python": _python, "pip": _pip, "node": _node, "java": _java}
WORDS = {True: "accepted", False: "refused"}


def _rows(report):
    layer = next((l for l in (report or {}).get("layers") or [] if l.get("id") == "L5"), {})
    return [f["trust_store"] for f in layer.get("findings") or [] if f.get("kind") == "trust_store"]


def _family(row, fields):
    """The column a row falls in: a lab node is "node" and its major version ("node 18"), a node the machine
    itself has "node (machine)"; a Python the lab put on PATH is "python (lab)" with its "pip (lab)"."""
    if row["runtime"] == "node":
        for line, folder in zip(LAB_NODES, fields.get("node_dirs", "").split(":")):
            if folder and row["instance"].startswith(folder + "/"):
                return node_column(line)
        return "node (machine)"
    lab = row["instance"].startswith(fields.get("bin", "") + "/")
    return f"{row['runtime']} (lab)" if lab else row["runtime"]


def _columns(expect):
    """The columns a scenario declares: its "node" stands for every lab node line that has no column of its own."""
    columns = {k: v for k, v in expect.items() if k != "node"}
    if "node" in expect:
        for line in LAB_NODES:
            columns.setdefault(node_column(line), expect["node"])
    return columns


@dataclass
class Agrees:
    """Every row of a runtime in `expect` agrees with what its own executable did at TLS, and the column is
    what the scenario declares: "accepts" or "refuses" (the row assessed and right), or the same after
    "open " (the row not assessed; the runtime's outcome recorded); "node" declares every lab node line
    without a column of its own. Rows of other runtimes of the machine (its own node) are only held to
    agreeing when they are assessed."""

    expect: dict

    def __call__(self, o):
        if o.live is None:
            return ["this check needs the world the run happened in"]
        with open(os.path.join(o.live.workdir, "agreement", "report.json"), "w") as f:
            f.write(o.report_text)  # kept with --keep, beside what the runtimes said
        rows = [r for r in _rows(o.report) if r["runtime"] in CLIENTS]
        if len(rows) > MOST_ROWS:
            return [f"L5 has {len(rows)} runtime rows, more than the {MOST_ROWS} this check tries"]
        started = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(AT_ONCE) as pool:
            tried = list(pool.map(lambda row: _try(o.live, o.env, row), rows))
        print(f"agreement: the binary took {o.elapsed:.1f}s, the {len(rows)} runtimes {time.monotonic() - started:.1f}s")
        problems, seen, columns = [], set(), _columns(self.expect)
        for row, (did, said, took) in zip(rows, tried):
            column, verdict = _family(row, o.live.fields), row.get("trusts_presented_chain")
            print(f"agreement: {column:<15} {row['instance']:<60} row {WORDS.get(verdict, 'not assessed'):<13} "
                  f"runtime {did} ({took:.1f}s)" + ("" if verdict is not None else f"  ({row.get('not_assessed')})"))
            label = f"{column} {row['instance']}"
            if did == "error":
                problems.append(f"{label}: the runtime neither accepted nor refused the chain: {said[-600:]}")
                continue
            if verdict is not None and WORDS[verdict] != did:
                problems.append(f"{label}: the row says {WORDS[verdict]}, the runtime {did}: {said[-400:]}")
            want = columns.get(column)
            if want is None:
                continue
            seen.add(column)
            got = ("open " if verdict is None else "") + {"accepted": "accepts", "refused": "refuses"}[did]
            if got != want:
                problems.append(f"{label}: {got}, expected {want} (not assessed: {row.get('not_assessed')})")
        return problems + [f"no {column} row in L5" for column in columns if column not in seen]


@dataclass
class FixesWork:
    """Made after Agrees: every refusing row's fix command runs in the world, the lab root's file for
    <certificate.pem> (and "yes" for keytool's question), a command that writes a file only when that file
    is the world's own; then every runtime whose row refused for an unknown authority is asked again and must
    accept. A command that sets a variable (export) is given to that row's runtime alone."""

    def __call__(self, o):
        refusing = [r for r in _rows(o.report) if r.get("trust_failure") == "unknown_authority"]
        problems, extra = [], {}
        for i, row in enumerate(refusing):
            if not row.get("fix"):
                continue
            command = row["fix"]["command"].replace(PLACEHOLDER, o.live.fields["root"])
            command = command.replace("<alias>", f"lab-fixed-{i}")
            label, words = f"{row['runtime']} {row['instance']}", shlex.split(command)
            print(f"agreement: fix for {label}: {command}")
            if words[0] == "export" and len(words) == 2:
                name, _, value = words[1].partition("=")
                extra[i] = {name: value}
                continue
            elsewhere = foreign_write(o.live, command)
            if elsewhere:
                problems.append(f"{label}: the fix {command!r} was not run: {elsewhere}")
                continue
            rc, out, err = _inside(o.live, o.env, ["sh", "-c", f"printf 'yes\\n' | {command}"])
            if rc != 0:
                problems.append(f"{label}: the fix {command!r} exited {rc}: {(out + err).strip()[-400:]}")
        again = [(i, r) for i, r in enumerate(refusing) if r["runtime"] in CLIENTS]
        with concurrent.futures.ThreadPoolExecutor(AT_ONCE) as pool:
            tried = list(pool.map(lambda ir: _try(o.live, {**o.env, **extra.get(ir[0], {})}, ir[1]), again))
        for (_, row), (did, said, took) in zip(again, tried):
            print(f"agreement: after the fixes {row['runtime']:<7} {row['instance']:<60} runtime {did} ({took:.1f}s)")
            if did != "accepted":
                problems.append(f"{row['runtime']} {row['instance']}: still {did} after the fixes: {said[-400:]}")
        return problems + ([] if again else ["no row refused for an unknown authority, so no fix was tried"])


def _try(live, env, row):
    started = time.monotonic()
    did, said = CLIENTS[row["runtime"]](live, env, row)
    return did, said, time.monotonic() - started


def _world(profile, bundle):
    return World(servers=(DNS(RESOLVER, {HOST: (ADDRESS,)}), TLS(profile, HOST, ADDRESS)), resolvers=(RESOLVER,),
                 trust=bundle, runtimes=("java", "git"))  # the machine's Java folders and git files stay in view


def _agreement(name, expect, env=(), profile="valid", bundle=("mitmproxy",), setup=Setup(), more=()):
    """One chain and trust setup; `bundle` holds the authorities of the namespace's CA bundle (one that is
    not the lab root keeps the bundle a real one that does not close the chain)."""
    run = Run((URL, "--json"), (Layer("L5", ANY), Agrees(expect), *more), env=(("PATH", PATH), *env),
              timeout="30", probe_timeout="20")
    return Scenario(name, _world(profile, bundle), runs=(run,), setup=setup, deadline=DEADLINE)


ROOT = "{root}"
ALL_REFUSE = dict(curl="refuses", git="refuses", python="refuses", pip="refuses", node="refuses", java="refuses")


def _but(**changed):
    return {**ALL_REFUSE, **changed}


# Every runtime trusts the lab root: the system bundle, the Java store and node's extra file all hold it.
EVERYWHERE = dict(bundle=("root",), setup=Setup(java_store="root"), env=(("NODE_EXTRA_CA_CERTS", ROOT),))

JAVA_OWN_STORE = ("-Djavax.net.ssl.trustStore={own_store} -Djavax.net.ssl.trustStoreType=PKCS12 "
                  f"-Djavax.net.ssl.trustStorePassword={OWN_STORE_PASSWORD}")

AGREEMENT = [
    # A lab root trusted through one runtime's own variable: that runtime accepts, the rest refuse.
    _agreement("agree_curl_ca_bundle", _but(curl="accepts", pip="accepts"), env=(("CURL_CA_BUNDLE", ROOT),)),
    _agreement("agree_ssl_cert_file", _but(curl="accepts", python="accepts"), env=(("SSL_CERT_FILE", ROOT),)),
    _agreement("agree_git_ssl_cainfo", _but(git="accepts"), env=(("GIT_SSL_CAINFO", ROOT),)),
    _agreement("agree_requests_ca_bundle", _but(pip="accepts"), env=(("REQUESTS_CA_BUNDLE", ROOT),)),
    _agreement("agree_pip_cert", _but(pip="accepts"), env=(("PIP_CERT", ROOT),)),
    _agreement("agree_node_extra_ca_certs", _but(node="accepts"), env=(("NODE_EXTRA_CA_CERTS", ROOT),)),
    _agreement("agree_java_store", _but(java="accepts"), setup=Setup(java_store="root")),
    # The lab root in a hashed directory named by SSL_CERT_DIR.
    _agreement("agree_ssl_cert_dir", _but(curl="open accepts", python="accepts"), env=(("SSL_CERT_DIR", "{hashed}"),)),
    # The issuing CA alone trusted, through every runtime's own place: who ends a chain at an authority that
    # is not self-signed (OpenSSL's partial chains) and who does not.
    _agreement("agree_intermediate_anchor",
               _but(curl="accepts", git="accepts", java="accepts", python="open refuses", pip="open refuses",
                    **{"python (lab)": "accepts", "pip (lab)": "refuses"}),
               setup=Setup(java_store="issuing", strict_python=True),
               env=tuple((v, "{issuing}") for v in ("CURL_CA_BUNDLE", "GIT_SSL_CAINFO", "SSL_CERT_FILE",
                                                   "REQUESTS_CA_BUNDLE", "NODE_EXTRA_CA_CERTS"))),
    # The lab root nowhere: every runtime refuses, and every fix the report offers makes them accept.
    _agreement("agree_fixes", ALL_REFUSE, more=(FixesWork(),)),
    # A chain every runtime would close, served broken.
    _agreement("agree_expired_leaf", ALL_REFUSE, profile="expired", **EVERYWHERE),
    _agreement("agree_missing_intermediate", ALL_REFUSE, profile="missing_intermediate", **EVERYWHERE),
    # The lab root in the system bundle alone, and node told to read it: the lines before 22.19 ignore the variable.
    _agreement("agree_system_bundle", _but(curl="accepts", git="accepts", python="accepts", pip="accepts"),
               bundle=("root",)),
    _agreement("agree_node_use_system_ca", _but(curl="accepts", git="accepts", python="accepts", pip="accepts",
                                                node="accepts", **{node_column(line): "refuses" for line in LAB_NODES[:3]}),
               bundle=("root",), env=(("NODE_USE_SYSTEM_CA", "1"),)),
    # A leaf that does not name its issuer's key: only OpenSSL's strict checking (Python 3.13's default) refuses it.
    _agreement("agree_strict_chain", {**{k: "accepts" for k in ALL_REFUSE}, "python (lab)": "refuses",
                                      "pip (lab)": "accepts"},
               profile="no_key_id", bundle=("root",), setup=Setup(java_store="root", strict_python=True),
               env=(("NODE_EXTRA_CA_CERTS", ROOT),)),
    # git configured by the account's ~/.gitconfig.
    _agreement("agree_gitconfig_cainfo", _but(git="accepts"), setup=Setup(gitconfig="[http]\n\tsslCAInfo = {root}\n")),
    _agreement("agree_gitconfig_no_verify", _but(git="open accepts"), setup=Setup(gitconfig="[http]\n\tsslVerify = false\n")),
    # Java told by the options in its environment to read a PKCS12 store of the account's own, with a password
    # of its own that nothing the run writes may show. JAVA_TOOL_OPTIONS reaches every JVM, JDK_JAVA_OPTIONS
    # the java launcher alone, and _JAVA_OPTIONS comes last, so its -D wins.
    _agreement("agree_java_tool_options", _but(java="accepts"), setup=Setup(own_store="root"),
               env=(("JAVA_TOOL_OPTIONS", JAVA_OWN_STORE),), more=(Hidden((OWN_STORE_PASSWORD,)),)),
    _agreement("agree_java_jdk_options", ALL_REFUSE, setup=Setup(java_store="root", own_store="mitmproxy"),
               env=(("JDK_JAVA_OPTIONS", JAVA_OWN_STORE),), more=(Hidden((OWN_STORE_PASSWORD,)),)),
    _agreement("agree_java_options_override", _but(java="accepts"), setup=Setup(own_store="root"),
               env=(("JAVA_TOOL_OPTIONS", f"-Djavax.net.ssl.trustStore=/etc/ssl/certs/java/cacerts "
                                          f"-Djavax.net.ssl.trustStorePassword={OWN_STORE_PASSWORD}"),
                    ("JDK_JAVA_OPTIONS", "-Djavax.net.ssl.trustStoreType=PKCS12"),
                    ("_JAVA_OPTIONS", "-Djavax.net.ssl.trustStore='{own_store}'")),
               more=(Hidden((OWN_STORE_PASSWORD,)),)),
]
