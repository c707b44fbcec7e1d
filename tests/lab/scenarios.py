"""The lab's scenarios: the world, the runs of the binary, and what each run must show.

Adding one is an entry in SCENARIOS (see README.md). Names, addresses and ports below exist only
inside the namespaces the lab creates.
"""

from checks import (Contacted, Exit, Field, Finding, Hidden, Layer, NotBuilt, Note, Page, ReportFile, Streams,
                    Verdict)
from model import Probe, Run, Scenario, World
from pki import PROFILES
from servers import DNS, HTTP, TLS, Silent

HOST = "shop.vetlab.test"
HOST_V4, HOST_V6 = "127.10.0.1", "2001:db8::10"
RESOLVER, RESOLVER_V6 = "127.53.0.1", "2001:db8::53"
URL = f"https://{HOST}/"

# A whole https site: two resolvers answering for the host, which serves a sound chain on both
# families, and the lab root in the namespace's CA bundle.
SITE = World(
    servers=(DNS(RESOLVER, {HOST: (HOST_V4, HOST_V6)}), DNS(RESOLVER_V6, {HOST: (HOST_V4, HOST_V6)}),
             TLS("valid", HOST, HOST_V4), TLS("valid", HOST, HOST_V6)),
    resolvers=(RESOLVER, RESOLVER_V6),
    trust=("root",),
)

# Layers this build still answers "not implemented" for; each must say so rather than pass.
NOT_BUILT = ("L2", "L4", "L5")
UNASSESSED = f"Everything assessed passed. {len(NOT_BUILT)} of 6 diagnostic layers could not be assessed."

# What a run against SITE shows: both views agree on both addresses, and both accept a connection.
SITE_REACHED = (
    Exit(5),
    Layer("L0", "PASS", None, "read 25 environment variables that decide trust and proxying", 25),
    Layer("L1", "PASS", None, "asked 2 resolver(s) for 2 record type(s) and got 4 answer(s), and the system view "
          "answered, and both views resolved this name to the same addresses", 5),
    Layer("L3", "PASS", None, "2 of 2 address(es) accepted a connection, across 1 IPv4 and 1 IPv6", 2),
    *NotBuilt(*NOT_BUILT),
    Verdict("UNKNOWN", None, UNASSESSED),
)

SECRET_URL = f"https://alice:hunter2@{HOST}:443/orders/7?session=s3cr3t"
# Under --redact none of the lab's names, nor the target's user info, path or query values, may show.
SECRETS = Hidden((HOST, "vetlab", RESOLVER, RESOLVER_V6, "alice", "hunter2", "orders", "s3cr3t"))

DIRECT_PAC = 'function FindProxyForURL(url, host) { return "DIRECT"; }\n'

COLOUR_ENV = (("TERM", "xterm"), ("LANG", "C.UTF-8"))


def _smoke():
    """Every kind of server starts in the namespace and answers there; each chain fails as it should."""
    tls = [TLS(p, HOST, f"127.20.0.{i}") for i, p in enumerate(PROFILES, 1)]
    # openssl's own verdict on each chain against the lab root: (verify code, certificates presented).
    verdicts = {"valid": (0, 2), "expired": (10, 2), "not_yet_valid": (9, 2), "wrong_name": (62, 2),
                "cn_only": (0, 2), "self_signed": (18, 1), "missing_intermediate": (21, 1), "inspection": (21, 1)}
    probes = [Probe("tls", (s.address, 443, HOST, "root"), {"verify": verdicts[s.profile][0],
                                                           "presented": verdicts[s.profile][1]}) for s in tls]
    probes += [
        Probe("tls", (next(s.address for s in tls if s.profile == "inspection"), 443, HOST, "mitmproxy"),
              {"verify": 0}),
        Probe("tls", (HOST_V6, 443, HOST, "root"), {"verify": 0, "presented": 2}),
        Probe("dns", (RESOLVER, HOST, "A"), {"rcode": 0, "addresses": [HOST_V4], "id_matches": True}),
        Probe("dns", (RESOLVER_V6, HOST, "AAAA"), {"rcode": 0, "addresses": [HOST_V6]}),
        Probe("dns", (RESOLVER, f"absent.{HOST}", "A"), {"rcode": 3, "addresses": []}),
        Probe("dns", ("127.54.0.1", HOST, "A"), {"error": "TimeoutError: timed out"}),
        Probe("http", ("127.80.0.1", 80, HOST), {"status": 200, "body": "linkvetter lab\n"}),
        Probe("http", ("127.31.0.1", 3128, HOST), {"status": 407}),
        Probe("http", ("127.81.0.1", 80, HOST), {"status": 200, "body": DIRECT_PAC}),
    ]
    world = World(servers=(*SITE.servers[:2], TLS("valid", HOST, HOST_V6), *tls, HTTP("127.80.0.1"),
                           HTTP("127.31.0.1", 3128, "proxy407"), HTTP("127.81.0.1", 80, "pac", DIRECT_PAC),
                           Silent("127.54.0.1")))
    return Scenario("smoke_servers", world, probes=tuple(probes))


def _terminal(env, args=(), colour=True, unicode=True):
    return Run((URL, *args), (Exit(5), Page(colour, unicode, ("exit 5 INCONCLUSIVE",))), env=env, tty=True)


_ALL = [
    _smoke(),
    Scenario(
        "clean_https",
        World(SITE.servers, SITE.resolvers, trust=SITE.trust, capture=True),
        runs=(Run((URL, "--json"), (
            *SITE_REACHED,
            Field("run.target", URL),
            Field("run.redacted", False),
            Note("not_implemented", "trust_matrix"),
            Note("reduced", "run.target", present=False),
            Finding("L1", "name_resolution", {"name_resolution.view": "system"},
                    {"name_resolution.divergence": "agree", "source": "detected"}),
            Finding("L3", "tcp_connect", {"tcp_connect.address": HOST_V6},
                    {"tcp_connect.outcome": "connected", "tcp_connect.port": 443}),
            Finding("L0", "environment_variable", {"environment_variable.name": "HTTPS_PROXY"},
                    {"environment_variable.set": False, "environment_variable.value": None, "source": "default"}),
            Contacted((("udp", RESOLVER, 53), ("udp", RESOLVER_V6, 53), ("tcp", HOST_V4, 443),
                       ("tcp", HOST_V6, 443))),
        )),),
    ),
    Scenario(
        "context_variables",
        SITE,
        runs=(
            Run((URL, "--json"), (
                *SITE_REACHED,
                Finding("L0", "environment_variable", {"environment_variable.name": "HTTPS_PROXY"},
                        {"summary": "HTTPS_PROXY is set", "source": "detected", "environment_variable.set": True,
                         "environment_variable.carried_credentials": True,
                         "environment_variable.value": "http://[redacted]@127.31.0.1:3128"}),
                Finding("L0", "environment_variable", {"environment_variable.name": "NO_PROXY"},
                        {"summary": "NO_PROXY is set to nothing", "environment_variable.set": True,
                         "environment_variable.value": ""}),
                Finding("L0", "environment_variable", {"environment_variable.name": "https_proxy"},
                        {"environment_variable.set": False, "environment_variable.carried_credentials": False}),
                Hidden(("s3cret-pw",)),
            ), env=(("HTTPS_PROXY", "http://labuser:s3cret-pw@127.31.0.1:3128"), ("NO_PROXY", ""))),
            Run((URL,), (Exit(5), Hidden(("s3cret-pw",)), Page(False, False, ("HTTPS_PROXY is set",))),
                env=(("HTTPS_PROXY", "http://labuser:s3cret-pw@127.31.0.1:3128"),)),
        ),
    ),
    Scenario(
        "out_file",
        SITE,
        runs=(
            # A file gets a plain page even when standard output is a colour terminal.
            Run((URL, "--out", "{out}/report.txt"), (
                Exit(5), Streams(stdout_empty=True), ReportFile("report.txt"),
                Page(False, False, ("exit 5 INCONCLUSIVE", "L0  Context"), file="report.txt"),
            ), env=COLOUR_ENV, tty=True),
            Run((URL, "--json", "--out", "{out}/report.json"), (
                *SITE_REACHED, Streams(stdout_empty=True), ReportFile("report.json"),
            )),
        ),
    ),
    Scenario(
        "redact",
        SITE,
        runs=(
            Run((SECRET_URL, "--redact", "--json"), (
                *SITE_REACHED, SECRETS, Field("run.redacted", True), Note("reduced", "run.target"),
            )),
            Run((SECRET_URL, "--redact"), (Exit(5), SECRETS, Page(False, False, ("[redacted]", "run.target [reduced]")))),
        ),
    ),
    Scenario(
        "json_pipe",
        SITE,
        runs=(
            Run((URL, "--json"), (*SITE_REACHED, Streams(stderr_empty=True, one_json_document=True)),
                env=COLOUR_ENV),
            # On a terminal too the JSON report stays plain.
            Run((URL, "--format", "json"), (*SITE_REACHED, Streams(stderr_empty=True,
                                                                            one_json_document=True)),
                env=COLOUR_ENV, tty=True),
        ),
    ),
    Scenario(
        "terminal_colour",
        SITE,
        runs=(
            _terminal(COLOUR_ENV),
            _terminal((*COLOUR_ENV, ("NO_COLOR", "1")), colour=False),
            _terminal(COLOUR_ENV, ("--no-color",), colour=False),
            _terminal((*COLOUR_ENV, ("NO_COLOR", ""))),  # set but empty leaves colour on
            _terminal((("TERM", "dumb"), ("LANG", "C.UTF-8")), colour=False),
            _terminal((("TERM", "xterm"), ("LANG", "C")), unicode=False),
            Run((URL,), (Exit(5), Page(False, False, ("exit 5 INCONCLUSIVE",))), env=COLOUR_ENV),  # a pipe
        ),
    ),
]

SCENARIOS = {s.name: s for s in _ALL}
