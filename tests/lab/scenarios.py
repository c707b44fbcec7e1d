"""The lab's scenarios: the world, the runs of the binary, and what each run must show.

Adding one is an entry in SCENARIOS (see README.md). Names, addresses and ports below exist only
inside the namespaces the lab creates.
"""

from checks import (ANY, Contacted, Ends, Exit, Field, Finding, Hidden, Layer, NotBuilt, Note, Page, ReportFile, Streams,
                    Took, Verdict)
from model import Interrupt, Probe, Run, Scenario, World
from pki import PROFILES
from servers import DNS, HTTP, TLS, Silent

HOST = "shop.vetlab.test"
HOST_V4, HOST_V6 = "127.10.0.1", "2001:db8::10"
RESOLVER, RESOLVER_V6 = "127.53.0.1", "2001:db8::53"
URL = f"https://{HOST}/"
ABSENT_URL = "https://absent.vetlab.test/"
HOSTS_FILE_V4 = "127.10.0.2"  # where the namespace's hosts file sends HOST, unlike DNS
SILENT = "127.54.0.1"  # a resolver that never answers
FOUR_RESOLVERS = ("127.53.0.1", "127.53.0.2", "127.53.0.3", "127.53.0.4")
DROPPING_V6 = "2001:db8::dead"  # packets to it vanish, as behind a firewall that drops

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

# Name resolution against real dnsmasq servers and glibc's own lookup inside the namespace.
COMPARED_WITH_ONE = "comparing what 1 resolver(s) told us against what this system resolves the name to"
TRIM_NOTE = ("/etc/resolv.conf names more resolvers than this run asked: 1 were past the limit. This platform's own "
             "resolver reads three and no more - measured in glibc's resolver, whose MAXNS is 3, and in Go's "
             "resolv.conf reader, which keeps the first three nameserver lines - so asking a fourth would compare "
             "this report against a lens that could never have asked it")
NOTHING_TO_CONNECT = Layer("L3", "UNKNOWN", "nothing_to_check",
                           "the name resolved to no address, so there was nothing to connect to", None)


def _system_view(**has):
    return Finding("L1", "name_resolution", {"name_resolution.view": "system"},
                   {f"name_resolution.{k}": v for k, v in has.items()})


def _interrupted(how):
    return f"linkvetter: {how}\n"


_RESOLUTION = [
    # Every view says the name does not exist; the run asks the resolver and nothing else.
    Scenario(
        "resolve_nxdomain",
        World(servers=(DNS(RESOLVER, {HOST: (HOST_V4,)}),), resolvers=(RESOLVER,), capture=True),
        runs=(Run((ABSENT_URL, "--json"), (
            Exit(4),
            Layer("L1", "FAIL", None, "neither view found an address for this name, and at least one of them said "
                  f"so, {COMPARED_WITH_ONE}", 3),
            Finding("L1", "name_resolution", {"name_resolution.query_type": "AAAA"},
                    {"summary": f"{RESOLVER} answered NXDOMAIN for absent.vetlab.test AAAA",
                     "name_resolution.response_code": "NXDOMAIN", "name_resolution.no_answer": None}),
            _system_view(divergence="agree_none", no_answer=None, addresses=[]),
            NOTHING_TO_CONNECT,
            Verdict("FAIL", "L1"),
            Contacted((("udp", RESOLVER, 53),)),
        )),),
    ),
    # The namespace's hosts file sends the name elsewhere than DNS does; L3 is handed both addresses.
    Scenario(
        "resolve_hosts_file_differs",
        World(servers=(DNS(RESOLVER, {HOST: (HOST_V4,)}), TLS("valid", HOST, HOST_V4)), resolvers=(RESOLVER,),
              hosts=((HOSTS_FILE_V4, HOST),), addresses=(HOSTS_FILE_V4,)),
        runs=(Run((URL, "--json"), (
            Exit(5),
            Layer("L1", "WARN", None, f"both views found addresses and share none of them, {COMPARED_WITH_ONE}", 3),
            _system_view(divergence="disjoint", addresses=[HOSTS_FILE_V4]),
            Layer("L3", "PASS", None, "1 of 2 address(es) accepted a connection", 2),
            Finding("L3", "tcp_connect", {"tcp_connect.address": HOSTS_FILE_V4}, {"tcp_connect.outcome": "refused"}),
            Verdict("WARN", None),
        )),),
    ),
    # The only resolver never answers: every query times out within its share of the layer's second.
    Scenario(
        "resolve_silent",
        World(servers=(Silent(SILENT),), resolvers=(SILENT,)),
        runs=(Run((URL, "--json"), (
            Exit(4),
            Layer("L1", "FAIL", None, f"neither view got any answer at all for this name, {COMPARED_WITH_ONE}", 3),
            Finding("L1", "name_resolution", {"name_resolution.query_type": "A"},
                    {"summary": f"{SILENT} gave no answer for {HOST} A: the query was sent and nothing came back in "
                                "time", "name_resolution.no_answer": "timeout"}),
            _system_view(divergence="neither_answered", no_answer="timeout"),
            Took("L1", 1100),  # the --probe-timeout second, and a little for scheduling
            NOTHING_TO_CONNECT,
        )),),
    ),
    # Four nameserver lines: three are asked, as glibc would, the note says why, the fourth hears nothing.
    Scenario(
        "resolve_four_resolvers",
        World(servers=(*(DNS(r, {HOST: (HOST_V4,)}) for r in FOUR_RESOLVERS), TLS("valid", HOST, HOST_V4)),
              resolvers=FOUR_RESOLVERS, capture=True),
        runs=(Run((URL, "--json"), (
            Exit(5),
            Layer("L1", "PASS", None, "asked 3 resolver(s) for 2 record type(s) and got 6 answer(s), and the system "
                  "view answered, and both views resolved this name to the same addresses", 7),
            Note("skipped", "findings[].name_resolution.resolver", detail=TRIM_NOTE),
            Layer("L3", "PASS", None, "1 of 1 address(es) accepted a connection", 1),
            Contacted((*(("udp", r, 53) for r in FOUR_RESOLVERS[:3]), ("tcp", HOST_V4, 443))),
        )),),
    ),
    # One interrupt while L1 waits on a silent resolver: the layer gives up at once, no report.
    Scenario(
        "interrupt_once",
        World(servers=(Silent(SILENT),), resolvers=(SILENT,)),
        runs=(Run((URL,), (
            Exit(130),
            Streams(stdout_empty=True, stderr=_interrupted("interrupted before the run finished")),
            Ends(5),  # the layer alone had ten seconds
        ), timeout="20", probe_timeout="10", interrupt=Interrupt(1, "heard")),),
    ),
    # Two interrupts while the main flow cannot stop (blocked writing its report): leaves at once.
    Scenario(
        "interrupt_twice",
        SITE,
        runs=(Run((URL, "--json"), (
            Exit(130),
            Streams(stderr=_interrupted("interrupted again, leaving at once - no report was produced")),
        ), interrupt=Interrupt(2, "writing")),),
    ),
]

# TCP reach of every resolved address (a whole reachable host is clean_https).
_REACH = [
    # Both addresses exist and nothing listens there: each refuses at once.
    Scenario(
        "reach_refused",
        World(servers=(DNS(RESOLVER, {HOST: (HOST_V4, HOST_V6)}),), resolvers=(RESOLVER,),
              addresses=(HOST_V4, HOST_V6)),
        runs=(Run((URL, "--json"), (
            Exit(4),
            Layer("L1", "PASS", None, ANY, 3),
            Layer("L3", "FAIL", None, "none of the 2 address(es) this name resolved to accepted a connection, "
                  "across 1 IPv4 and 1 IPv6", 2),
            *(Finding("L3", "tcp_connect", {"tcp_connect.address": a},
                      {"summary": f"{a} on port 443: something answered and refused the connection",
                       "tcp_connect.outcome": "refused"}) for a in (HOST_V4, HOST_V6)),
            Verdict("FAIL", "L3"),
        )),),
    ),
    # The only address drops every packet: the attempt times out within its second.
    Scenario(
        "reach_dropped",
        World(servers=(DNS(RESOLVER, {HOST: (DROPPING_V6,)}),), resolvers=(RESOLVER,), blackholes=(DROPPING_V6,)),
        runs=(Run((URL, "--json"), (
            Exit(4),
            Layer("L3", "FAIL", None, "none of the 1 address(es) this name resolved to accepted a connection", 1),
            Finding("L3", "tcp_connect", {"tcp_connect.address": DROPPING_V6},
                    {"summary": f"{DROPPING_V6} on port 443: nothing answered before the deadline",
                     "tcp_connect.outcome": "timeout"}),
            Took("L3", 1100, summed=False),  # the --probe-timeout second, and a little for scheduling
            Verdict("FAIL", "L3"),
        )),),
    ),
]

SCENARIOS = {s.name: s for s in _ALL + _RESOLUTION + _REACH}
