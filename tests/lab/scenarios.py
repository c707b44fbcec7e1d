"""The lab's scenarios: the world, the runs of the binary, and what each run must show.

Adding one is an entry in SCENARIOS (see README.md). Names, addresses and ports below exist only
inside the namespaces the lab creates.
"""

from checks import (ANY, Contacted, Ends, Exit, Field, FileHas, Finding, Hidden, Layer, NotBuilt, Note, Page,
                    ReportFile, Streams, Took, Unsent, Verdict)
from model import Interrupt, Probe, Run, Scenario, World
from pki import PROFILES
from servers import (DNS, FailingDNS, HTTP, OldTLS, Silent, TLS, Tinyproxy)
from agreement import AGREEMENT
from steps import ApplyFix, Place, Runtime

HOST = "shop.vetlab.test"
HOST_V4, HOST_V6 = "127.10.0.1", "2001:db8::10"
RESOLVER, RESOLVER_V6 = "127.53.0.1", "2001:db8::53"
URL = f"https://{HOST}/"
ABSENT_URL = "https://absent.vetlab.test/"
HOSTS_FILE_V4 = "127.10.0.2"  # where the namespace's hosts file sends HOST, unlike DNS
SILENT = "127.54.0.1"  # a resolver that never answers
FOUR_RESOLVERS = ("127.53.0.1", "127.53.0.2", "127.53.0.3", "127.53.0.4")
DROPPING_V6 = "2001:db8::dead"  # packets to it vanish, as behind a firewall that drops
OTHER_V4 = "127.10.0.3"  # a second server for HOST, or one presenting something else
PLAIN_URL = f"http://{HOST}/"

# The site's TLS servers pin one TLS 1.3 suite (RFC 8446 number beside the name) and choose http/1.1 by
# ALPN, so the binary's row and openssl s_client can both be held to them.
SUITE, SUITE_NUMBER = "TLS_CHACHA20_POLY1305_SHA256", 0x1303
SITE_TLS = ("-ciphersuites", SUITE, "-alpn", "http/1.1")

# A whole https site: two resolvers answering for the host, which serves a sound chain on both
# families, and the lab root in the namespace's CA bundle.
SITE = World(
    servers=(DNS(RESOLVER, {HOST: (HOST_V4, HOST_V6)}), DNS(RESOLVER_V6, {HOST: (HOST_V4, HOST_V6)}),
             TLS("valid", HOST, HOST_V4, extra=SITE_TLS), TLS("valid", HOST, HOST_V6, extra=SITE_TLS)),
    resolvers=(RESOLVER, RESOLVER_V6),
    trust=("root",),
)

# Layers this build still answers "not implemented" for; each must say so rather than pass.
NOT_BUILT = ()
ALL_PASSED = "Everything that mattered was assessed and passed."
UNREACHABLE_PROXY = ("the proxy this URL goes through could not be connected to, so a program set to use that proxy "
                     "does not reach this URL through it - the row below says what happened")

ONE_PLACE = ("this machine keeps proxy settings in 1 readable place, so there was nothing to compare it against and "
             "it is the whole of what this machine says")
NOTHING_NAMED = ("no place this machine keeps proxy settings in names a proxy, an automatic configuration script "
                 "or automatic discovery, so a program that follows these settings reaches this URL directly")

# What a run against SITE shows: both views agree on both addresses, both accept a connection and
# present the same whole chain.
SITE_REACHED_ANY_PROXY = (
    Exit(0),
    Layer("L0", "PASS", None, "read 25 environment variables that decide trust and proxying", 25),
    Layer("L1", "PASS", None, "asked 2 resolver(s) for 2 record type(s) and got 4 answer(s), and the system view "
          "answered, and both views resolved this name to the same addresses", 5),
    Layer("L3", "PASS", None, "2 of 2 address(es) accepted a connection, across 1 IPv4 and 1 IPv6", 2),
    Layer("L4", "PASS", None, "2 of 2 address(es) completed a handshake and presented the same chain of 2 "
          "certificate(s)", 2),
    # the store's row and who signed the leaf
    Layer("L5", "PASS", None, "all 1 store(s) found trust the presented chain", 2),
    *NotBuilt(*NOT_BUILT),
    Verdict("PASS", None, ALL_PASSED),
)
# ... with no proxy variable set.
SITE_REACHED = (*SITE_REACHED_ANY_PROXY, Layer("L2", "PASS", None, NOTHING_NAMED, 1))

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
    return Run((URL, *args), (Exit(0), Page(colour, unicode, ("exit 0 OK",))), env=env, tty=True)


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
            # The proxy named is not there: L2 says so and decides the verdict.
            Run((URL, "--json"), (
                *(c for c in SITE_REACHED_ANY_PROXY if not isinstance(c, (Exit, Verdict))),
                Exit(4),
                Layer("L2", "FAIL", None, UNREACHABLE_PROXY),
                Verdict("FAIL", "L2"),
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
            Run((URL,), (Exit(4), Hidden(("s3cret-pw",)), Page(False, False, ("HTTPS_PROXY is set",))),
                env=(("HTTPS_PROXY", "http://labuser:s3cret-pw@127.31.0.1:3128"),)),
        ),
    ),
    Scenario(
        "out_file",
        SITE,
        runs=(
            # A file gets a plain page even when standard output is a colour terminal.
            Run((URL, "--out", "{out}/report.txt"), (
                Exit(0), Streams(stdout_empty=True), ReportFile("report.txt"),
                Page(False, False, ("exit 0 OK", "L0  Context"), file="report.txt"),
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
            Run((SECRET_URL, "--redact"), (Exit(0), SECRETS, Page(False, False, ("[redacted]", "run.target [reduced]")))),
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
            Run((URL,), (Exit(0), Page(False, False, ("exit 0 OK",))), env=COLOUR_ENV),  # a pipe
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
NOTHING_TO_SHAKE = Layer("L4", "UNKNOWN", "nothing_to_check",
                         "no address accepted a connection, so there was nothing to hand shake with", None)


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
              hosts=((HOSTS_FILE_V4, HOST),), addresses=(HOSTS_FILE_V4,), trust=("root",)),
        runs=(Run((URL, "--json"), (
            Exit(0),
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
              resolvers=FOUR_RESOLVERS, capture=True, trust=("root",)),
        runs=(Run((URL, "--json"), (
            Exit(0),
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
            NOTHING_TO_SHAKE,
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
            NOTHING_TO_SHAKE,
            Verdict("FAIL", "L3"),
        )),),
    ),
]

# The TLS handshake with every connected address, and what the servers presented.
def _served(*servers):
    """HOST resolving to each server's address (IPv4 before IPv6, as L1 hands them on), the lab root trusted."""
    addresses = tuple(s.address for s in servers)
    return World(servers=(DNS(RESOLVER, {HOST: addresses}), *servers), resolvers=(RESOLVER,), trust=("root",))


def _tls(status, detail, rows=1, reason=None):
    return Layer("L4", status, reason, detail, rows)


def _row(address=HOST_V4, **has):
    return Finding("L4", "tls_handshake", {"tls_handshake.address": address},
                   {k if k == "summary" else f"tls_handshake.{k}": v for k, v in has.items()})


def _one_chain(name, profile, code, status, detail, *more, **row):
    """One address serving a chain of pki.PROFILES: the exit code, L4's status and detail, and its row."""
    return Scenario(name, _served(TLS(profile, HOST, HOST_V4)),
                    runs=(Run((URL, "--json"), (Exit(code), _tls(status, detail), _row(**row), *more)),))


REFUSED_VERSION = "unsupported protocol"  # OpenSSL's words for a hello below the lowest version offered
NAME_FACT = (" - clients refuse that whatever they trust, so this is a fact about the server or about the name used to "
             "reach it")

_HANDSHAKE = [
    # The site's row agrees with what openssl s_client negotiates with the same server.
    Scenario(
        "tls_valid_chain",
        SITE,
        probes=(Probe("tls", (HOST_V4, 443, HOST, "root"), {"verify": 0, "version": "TLSv1.3", "cipher": SUITE,
                                                           "alpn": "http/1.1"}),),
        runs=(Run((URL, "--json"), (
            *SITE_REACHED,
            _row(summary=f"{HOST_V4} on port 443 presented 2 certificate(s)", completed=True, version="TLS 1.3",
                 cipher_suite=SUITE_NUMBER, cipher_suite_name=SUITE, alpn="http/1.1", server_name=HOST,
                 client_certificate_requested=False, chain_complete=True, name_covered=True,
                 matches_first_address=None),
            _row(HOST_V6, summary=f"{HOST_V6} on port 443 presented the same chain as the first address",
                 matches_first_address=True, chain=None),
        )),),
    ),
    # The bundle holds the root only, so the platform's store cannot close the path either.
    _one_chain("tls_missing_intermediate", "missing_intermediate", 4, "WARN",
               "the server presented 1 certificate(s) and did not send the issuer of the first one, so only a "
               "client that already holds it can build a path",
               Layer("L5", "FAIL", None, "1 of 1 store(s) do not trust the presented chain", ANY),
               chain_complete=False, name_covered=True),
    _one_chain("tls_name_not_covered", "wrong_name", 4, "FAIL",
               f"the server presented a certificate for elsewhere.{HOST}, and that does not cover {HOST}{NAME_FACT}",
               Verdict("FAIL", "L4"), name_covered=False,
               summary=f"{HOST_V4} on port 443 presented 2 certificate(s), and its certificate does not cover {HOST}"),
    _one_chain("tls_common_name_only", "cn_only", 0, "WARN",
               f"the server presented a certificate with no subjectAltName, naming {HOST} only in its common name - "
               "clients following RFC 9525 refuse that and older ones may still accept it, so whether this "
               "connection works depends on the client", name_covered=False),
    # Plain HTTP where TLS was expected: the first reply is no TLS record.
    Scenario(
        "tls_plain_http_on_443",
        _served(HTTP(HOST_V4, 443)),
        runs=(Run((URL, "--json"), (
            Exit(4),
            Layer("L3", "PASS", None, "1 of 1 address(es) accepted a connection", 1),
            _tls("FAIL", "none of the 1 address(es) completed a TLS handshake"),
            _row(completed=False, not_completed="the server did not complete a TLS handshake"),
            Verdict("FAIL", "L4"),
        )),),
    ),
    # A server that answers with a TLS 1.0 hello: our own library ends the handshake.
    Scenario(
        "tls_1_0_only",
        _served(OldTLS(HOST_V4)),
        runs=(Run((URL, "--json"), (
            Exit(5),
            _tls("UNKNOWN", "this program's own TLS library ended the handshake with 1 of 1 address(es) itself "
                 f"({REFUSED_VERSION}), so whether another client would complete it cannot be told here",
                 reason="undetermined"),
            _row(completed=False, not_completed=f"this program's own TLS library ended the handshake itself "
                 f"({REFUSED_VERSION}), so whether another client would complete it cannot be told here"),
            Verdict("UNKNOWN", "L4"),
        )),),
    ),
    # A current server limited to TLS 1.0 refuses our hello with an alert: the server ended it.
    Scenario(
        "tls_1_0_alert",
        _served(TLS("valid", HOST, HOST_V4, extra=("-tls1", "-cipher", "DEFAULT@SECLEVEL=0"))),
        runs=(Run((URL, "--json"), (
            Exit(4),
            _tls("FAIL", "none of the 1 address(es) completed a TLS handshake"),
            _row(completed=False, not_completed="the server did not complete a TLS handshake"),
        )),),
    ),
    # The server asks for a client certificate and goes on without one.
    Scenario(
        "tls_client_certificate_asked",
        _served(TLS("valid", HOST, HOST_V4, extra=("-verify", "1"))),
        runs=(Run((URL, "--json"), (
            Exit(0),
            _tls("PASS", "1 of 1 address(es) completed a handshake and presented the same chain of 2 certificate(s)"),
            _row(completed=True, client_certificate_requested=True),
        )),),
    ),
    # One name, two addresses, two different chains: the first is the one handed on, the other counted.
    Scenario(
        "tls_two_chains",
        _served(TLS("valid", HOST, HOST_V4), TLS("missing_intermediate", HOST, HOST_V6)),
        runs=(Run((URL, "--json"), (
            Exit(0),
            _tls("WARN", "2 of 2 address(es) completed a handshake, and they did not all present the same chain",
                 rows=2),
            _row(HOST_V6, summary=f"{HOST_V6} on port 443 presented a DIFFERENT certificate from the first address",
                 matches_first_address=False),
        )),),
    ),
    Scenario(
        "tls_plain_target",
        _served(HTTP(HOST_V4)),
        runs=(Run((PLAIN_URL, "--json"), (
            Exit(5),
            Layer("L3", "PASS", None, "1 of 1 address(es) accepted a connection", 1),
            Layer("L4", "UNKNOWN", "nothing_to_check", "the target was given as an http:// address, which does not "
                  "use TLS, so no handshake was attempted - give the https:// address to diagnose TLS", None),
        )),),
    ),
]

# The Markdown and HTML pages of a fresh run, written with --out.
_PAGES = [
    Scenario(
        "pages_out",
        SITE,
        runs=(
            Run((URL, "--format", "md", "--out", "{out}/report.md"), (
                Exit(0), Streams(stdout_empty=True), ReportFile("report.md"),
                FileHas("report.md", f"# linkvetter 0.3.0 - {URL}\n", (
                    "## Verdict\n\n**PASS** - ", "| L4 | TLS | PASS |  | 2 of 2 address(es) completed a handshake",
                    "### L4 TLS\n", f"- {HOST_V4} on port 443 presented 2 certificate(s)  `TLS 1.3, {SUITE}, http/1.1`",
                    f"    - names: `{HOST}`", "\n---\n\nThis report contains internal names and paths.")),
            ), env=COLOUR_ENV, tty=True),
            Run((URL, "--format", "html", "--out", "{out}/report.html"), (
                Exit(0), Streams(stdout_empty=True), ReportFile("report.html"),
                FileHas("report.html", "<!DOCTYPE html>\n<html lang=\"en\">\n", (
                    f"<title>linkvetter 0.3.0 - {URL}</title>", "<section class=\"verdict st-green\">",
                    "<td class=\"lid\"><a href=\"#layer-L4\">L4</a></td><td>TLS</td><td class=\"status\">✔ PASS</td>",
                    "<section class=\"findings\" id=\"layer-L4\">", "<details class=\"chain\">",
                    "</footer>\n</body>\n</html>\n")),
            )),
        ),
    ),
]

# The trust matrix: the platform's bundle (the namespace's own, or this machine's when the world names
# none) judging what the server presented.
BUNDLE = "/etc/ssl/certs/ca-certificates.crt"


def _store(**has):
    return Finding("L5", "trust_store", {"trust_store.runtime": "system-store"},
                   {k if k == "summary" else f"trust_store.{k}": v for k, v in has.items()})


def _trust_run(code, status, detail, *more):
    return (Run((URL, "--json"), (Exit(code), Layer("L5", status, None, detail, ANY), *more)),)


_TRUST = [
    # The lab root is not in this machine's own bundle: the store refuses, and the fix appends to it.
    Scenario(
        "trust_unknown_root",
        World(servers=(DNS(RESOLVER, {HOST: (HOST_V4,)}), TLS("valid", HOST, HOST_V4)), resolvers=(RESOLVER,)),
        runs=_trust_run(4, "FAIL", "1 of 1 store(s) do not trust the presented chain",
                        _store(store_path=BUNDLE, store_form="file", trusts_presented_chain=False,
                               trust_failure="unknown_authority",
                               **{"fix.command": f"cat '<certificate.pem>' >> '{BUNDLE}'",
                                  "fix.placeholders": ["<certificate.pem>"], "fix.requires_elevation": True}),
                        Finding("L5", "signing_authority", {}, {"signing_authority.held_by": "no_stores",
                                                                "signing_authority.inspection": None}),
                        Verdict("FAIL", "L5")),
    ),
    # The same root installed into the namespace's bundle.
    Scenario(
        "trust_root_installed",
        _served(TLS("valid", HOST, HOST_V4)),
        runs=_trust_run(0, "PASS", "all 1 store(s) found trust the presented chain",
                        _store(store_path=BUNDLE, trusts_presented_chain=True, fix=None, trust_anchor_count=1),
                        Finding("L5", "signing_authority", {}, {"signing_authority.held_by": "all_stores"})),
    ),
    # An expired leaf under the trusted root: refused for its date, and no command adds anything.
    Scenario(
        "trust_expired_leaf",
        _served(TLS("expired", HOST, HOST_V4)),
        runs=_trust_run(4, "FAIL", "1 of 1 store(s) do not trust the presented chain",
                        _store(trusts_presented_chain=False, trust_failure="expired", fix=None)),
    ),
    # Re-signed by an authority named like an inspection product, which the namespace's bundle holds.
    Scenario(
        "trust_inspection_issuer",
        World(servers=(DNS(RESOLVER, {HOST: (HOST_V4,)}), TLS("inspection", HOST, HOST_V4)), resolvers=(RESOLVER,),
              trust=("root", "mitmproxy")),
        runs=_trust_run(0, "PASS", "all 1 store(s) found trust the presented chain",
                        Finding("L5", "signing_authority", {}, {
                            "signing_authority.inspection": {"product": "mitmproxy", "matched_attribute": "CN"},
                            "signing_authority.held_by": "all_stores"}),
                        Finding("L5", "signing_authority", {}, {"summary": (
                            "CN=mitmproxy,O=mitmproxy signed this certificate, and all 1 store(s) assessed here hold an "
                            "anchor for it - and that issuer names mitmproxy, a TLS inspection product, so this "
                            "connection is being intercepted and re-signed between here and the server")})),
    ),
]

# The proxy layer: what the environment names, read the way each program reads it. The lab proxy
# demands credentials, and it is the one place besides the site that a run asks.
PROXY, OTHER_PROXY, SOCKS = "127.31.0.1", "127.31.0.2", "127.31.0.9"
PROXIED_SITE = World(servers=(*SITE.servers, HTTP(PROXY, 3128, "proxy407")), resolvers=SITE.resolvers,
                     trust=SITE.trust, capture=True)
SITE_ONLY = Contacted((("udp", RESOLVER, 53), ("udp", RESOLVER_V6, 53), ("tcp", HOST_V4, 443),
                       ("tcp", HOST_V6, 443)))
ENV_LENS = "the proxy environment variables this process was started with"
CHALLENGED = ("the proxy this URL goes through demands credentials before it will pass a request, and this run "
              "offered none - so whether this URL can be reached through it was not established")
SITE_AND_PROXY = Contacted(SITE_ONLY.allowed + (("tcp", PROXY, 3128),))
NOT_ASKED = ("this run was given no way to ask a proxy whether it wants credentials, which is a gap in linkvetter "
             "rather than anything about this machine")


def _server(protocol, address, scheme="http", carried=False):
    return {"protocol": protocol, "scheme": scheme, "address": address, "carried_credentials": carried}


def _rows(curl, dotnet, dotnet_11):
    return [{"rule": "no_proxy_curl", "bypasses": curl}, {"rule": "no_proxy_dotnet", "bypasses": dotnet},
            {"rule": "no_proxy_dotnet_11", "bypasses": dotnet_11}]


def _stack(has):
    return Finding("L2", "proxy_stack", {"proxy_stack.stack": "environment"}, has)


_PROXY = [
    # HTTPS_PROXY names the lab proxy: L2 names it for the https target and nothing else is contacted.
    Scenario(
        "proxy_https_named",
        PROXIED_SITE,
        runs=(Run((URL, "--json"), (
            Layer("L2", "UNKNOWN", "credentials_required", CHALLENGED, 2),
            _stack({"summary": f"{ENV_LENS}: a proxy applies to {URL.rstrip('/')}",
                    "proxy_stack.servers": [_server("https", f"{PROXY}:3128")],
                    "proxy_stack.selected": _server("https", f"{PROXY}:3128"),
                    "proxy_stack.bypass_set": False, "proxy_stack.bypass_rules": None}),
            Finding("L2", "proxy_challenge", {"proxy_challenge.endpoint": f"{PROXY}:3128"},
                    {"proxy_challenge.asked": True, "proxy_challenge.named_by": ["environment"],
                     "proxy_challenge.status": 407, "proxy_challenge.schemes": [{"scheme": "Basic", "realm": "lab"}]}),
            SITE_AND_PROXY,
        ), env=(("HTTPS_PROXY", f"http://{PROXY}:3128"),)),),
    ),
    # NO_PROXY naming the parent domain: curl sends the target past the proxy, .NET (exact names
    # unless the entry starts with a dot) does not; with the leading dot all three agree.
    Scenario(
        "proxy_no_proxy_readings",
        PROXIED_SITE,
        runs=(
            Run((URL, "--json"), (
                Layer("L2", "UNKNOWN", "credentials_required", CHALLENGED, 2),
                _stack({"summary": f"{ENV_LENS}: a proxy is named, and programs reading its exception list "
                                   f"differently disagree about whether {URL.rstrip('/')} goes past it",
                        "proxy_stack.bypass": "vetlab.test", "proxy_stack.bypass_set": True,
                        "proxy_stack.bypass_rules": _rows(True, False, False)}),
                SITE_AND_PROXY,
            ), env=(("https_proxy", f"http://{PROXY}:3128"), ("NO_PROXY", "vetlab.test"))),
            Run((URL, "--json"), (
                Layer("L2", "PASS", None, ONE_PLACE, 1),
                _stack({"summary": f"{ENV_LENS}: a proxy is named, and its exception list sends "
                                   f"{URL.rstrip('/')} past it",
                        "proxy_stack.bypass_rules": _rows(True, True, True)}),
                SITE_ONLY,
            ), env=(("https_proxy", f"http://{PROXY}:3128"), ("no_proxy", " .vetlab.test"))),
        ),
    ),
    # http_proxy and HTTP_PROXY name different proxies: the lower case one wins, and the place says so.
    Scenario(
        "proxy_two_spellings",
        World(servers=(DNS(RESOLVER, {HOST: (HOST_V4,)}), HTTP(HOST_V4)), resolvers=(RESOLVER,), capture=True),
        runs=(Run((PLAIN_URL, "--json"), (
            Layer("L2", "FAIL", None, "the proxy this URL goes through could not be connected to, so a program set to "
                  "use that proxy does not reach this URL through it - the row below says what happened", 2),
            _stack({"proxy_stack.detail": "http_proxy and HTTP_PROXY are both set and name different proxies, and "
                                          "the lower case one is the one Go and .NET use",
                    "proxy_stack.servers": [_server("http", f"{PROXY}:3128")],
                    "proxy_stack.selected": _server("http", f"{PROXY}:3128")}),
            Finding("L2", "proxy_challenge", {"proxy_challenge.endpoint": f"{PROXY}:3128"},
                    {"proxy_challenge.asked": False, "proxy_challenge.detail": "this proxy could not be reached: "
                                                                               "the dial failed"}),
            Contacted((("udp", RESOLVER, 53), ("tcp", HOST_V4, 80), ("tcp", PROXY, 3128))),
        ), env=(("http_proxy", f"http://{PROXY}:3128"), ("HTTP_PROXY", f"http://{OTHER_PROXY}:3128"))),),
    ),
    # ALL_PROXY naming a SOCKS proxy: one server for every scheme, which this program does not ask.
    Scenario(
        "proxy_all_socks",
        PROXIED_SITE,
        runs=(Run((URL, "--json"), (
            Layer("L2", "PASS", None, ONE_PLACE, 2),
            _stack({"proxy_stack.servers": [_server("", f"{SOCKS}:1080", "socks5")],
                    "proxy_stack.selected": _server("", f"{SOCKS}:1080", "socks5")}),
            Finding("L2", "proxy_challenge", {"proxy_challenge.endpoint": f"{SOCKS}:1080"},
                    {"proxy_challenge.asked": False,
                     "proxy_challenge.detail": "this entry names a SOCKS proxy, and linkvetter asks this question "
                                               "over HTTP, which a SOCKS proxy does not answer"}),
            SITE_ONLY,
        ), env=(("ALL_PROXY", f"socks5://{SOCKS}:1080"),)),),
    ),
    # A proxy value carrying a user name and password: the place keeps only that it carried some, and
    # the password shows nowhere.
    Scenario(
        "proxy_credentials_masked",
        PROXIED_SITE,
        runs=(Run((URL, "--json"), (
            _stack({"proxy_stack.servers": [_server("https", f"{PROXY}:3128", carried=True)]}),
            Finding("L2", "proxy_challenge", {"proxy_challenge.endpoint": f"{PROXY}:3128"},
                    {"proxy_challenge.carried_credentials": True, "proxy_challenge.status": 407}),
            Hidden(("hunter2",)),
            SITE_AND_PROXY,
        ), env=(("HTTPS_PROXY", f"http://alice:hunter2@{PROXY}:3128"),)),),
    ),
]


# PAC scripts fetched over the lab network and evaluated in the sandbox child; the proxy the script
# chooses is asked whether it wants credentials.
PAC_SERVER = "127.32.0.1"
TINYPROXY = "127.31.0.5"
PAC_SCRIPT = f'function FindProxyForURL(url, host) {{ return "PROXY {PROXY}:3128"; }}'
PAC_URL = f"http://{PAC_SERVER}/proxy.pac"


def _pac_world(mode="pac", body=PAC_SCRIPT, proxy="proxy407"):
    return World(servers=(*SITE.servers, HTTP(PAC_SERVER, 80, mode, body), HTTP(PROXY, 3128, proxy)),
                 resolvers=SITE.resolvers, trust=SITE.trust, capture=True)


def _script(has):
    return Finding("L2", "pac_script", {"pac_script.url": PAC_URL}, has)


def _not_fetched(detail):
    return (Layer("L2", "UNKNOWN", "undetermined"), _script({"pac_script.fetched": False, "pac_script.detail": detail}))


DROPPED = ("this address named a user and a password; linkvetter dropped them and did not send them, so a script "
           "behind a login will not have been fetched")
WITH_PAC = Contacted(SITE_ONLY.allowed + (("tcp", PAC_SERVER, 80),))
WITH_PAC_AND_PROXY = Contacted(WITH_PAC.allowed + (("tcp", PROXY, 3128),))

_PAC = [
    # The script answers a proxy, which demands Basic credentials: L2 reports both, and nothing else
    # was contacted.
    Scenario(
        "pac_http_answer",
        _pac_world(),
        runs=(Run((URL, "--pac-url", PAC_URL, "--json"), (
            Layer("L2", "UNKNOWN", "credentials_required", CHALLENGED),
            _script({"pac_script.fetched": True, "pac_script.outcome": "answered",
                     "pac_script.answer": f"PROXY {PROXY}:3128", "pac_script.named_by": ["command_line"]}),
            Finding("L2", "proxy_challenge", {"proxy_challenge.endpoint": f"{PROXY}:3128"},
                    {"proxy_challenge.asked": True, "proxy_challenge.status": 407, "proxy_challenge.query": "connect",
                     "proxy_challenge.named_by": ["pac"],
                     "proxy_challenge.schemes": [{"scheme": "Basic", "realm": "lab"}]}),
            WITH_PAC_AND_PROXY,
        ), timeout="10", probe_timeout="4"),),
    ),
    # A password in the script's address is dropped: the server refuses any request that carries one,
    # and the script was fetched; the password shows nowhere.
    Scenario(
        "pac_password_dropped",
        _pac_world(),
        runs=(Run((URL, "--pac-url", f"http://alice:s3cret-pac@{PAC_SERVER}/proxy.pac", "--json"), (
            _script({"pac_script.fetched": True, "pac_script.outcome": "answered", "pac_script.caveats": [DROPPED]}),
            Hidden(("s3cret-pac",)),
            Unsent("alice", "s3cret-pac", b"GET /proxy.pac "),
            WITH_PAC_AND_PROXY,
        ), timeout="10", probe_timeout="4"),),
    ),
    Scenario(
        "pac_not_found",
        _pac_world("notfound"),
        runs=(Run((URL, "--pac-url", PAC_URL, "--json"), (
            *_not_fetched("the server answered 404 rather than 200, so there was no script to read"), WITH_PAC)),),
    ),
    # A redirect is refused, and its target never contacted.
    Scenario(
        "pac_redirect_refused",
        _pac_world("redirect", f"http://{OTHER_PROXY}/elsewhere.pac"),
        runs=(Run((URL, "--pac-url", PAC_URL, "--json"), (
            *_not_fetched("the server answered with a redirect, and linkvetter does not follow one to fetch an "
                          "automatic configuration script"), WITH_PAC)),),
    ),
    Scenario(
        "pac_too_big",
        _pac_world("big", "// padding\n"),
        runs=(Run((URL, "--pac-url", PAC_URL, "--json"), (
            Layer("L2", "UNKNOWN", "limit_exceeded"),
            _script({"pac_script.fetched": True, "pac_script.outcome": "too_large",
                     "pac_script.detail": "the PAC file is 1048577 bytes and this run accepts at most 1048576, so it "
                                          "was refused before it was parsed"}),
            WITH_PAC)),),
    ),
    # A script server that never answers: the fetch ends with the layer's time.
    Scenario(
        "pac_silent_server",
        _pac_world("silent"),
        runs=(Run((URL, "--pac-url", PAC_URL, "--json"), (
            *_not_fetched("fetching the automatic configuration script ran past the time this run allows"),
            WITH_PAC)),),
    ),
    # Debian's tinyproxy with BasicAuth answers the question with a 407; without it, it opens the tunnel,
    # which answers nothing about credentials.
    Scenario(
        "proxy_tinyproxy_basic",
        World(servers=(*SITE.servers, Tinyproxy(TINYPROXY, 8888, ("lab", "labpass"))), resolvers=SITE.resolvers,
              trust=SITE.trust, capture=True),
        runs=(Run((URL, "--json"), (
            Layer("L2", "UNKNOWN", "credentials_required", CHALLENGED),
            Finding("L2", "proxy_challenge", {"proxy_challenge.endpoint": f"{TINYPROXY}:8888"},
                    {"proxy_challenge.asked": True, "proxy_challenge.status": 407, "proxy_challenge.query": "connect",
                     "proxy_challenge.schemes": [{"scheme": "Basic", "realm": "Tinyproxy"}]}),
            Contacted(SITE_ONLY.allowed + (("tcp", TINYPROXY, 8888),)),
        ), env=(("HTTPS_PROXY", f"http://{TINYPROXY}:8888"),)),),
    ),
    Scenario(
        "proxy_tinyproxy_open",
        World(servers=(*SITE.servers, Tinyproxy(TINYPROXY, 8888)), resolvers=SITE.resolvers, trust=SITE.trust,
              capture=True),
        runs=(Run((URL, "--json"), (
            Layer("L2", "PASS", None, ONE_PLACE),
            Finding("L2", "proxy_challenge", {"proxy_challenge.endpoint": f"{TINYPROXY}:8888"},
                    {"proxy_challenge.asked": True, "proxy_challenge.status": 200, "proxy_challenge.schemes": [],
                     "proxy_challenge.caveats": ["only a 407 answers whether a proxy wants credentials, and this code "
                                                 "says something else - so what it means for this URL is outside what "
                                                 "this run established"]}),
            Contacted(SITE_ONLY.allowed + (("tcp", TINYPROXY, 8888),)),
        ), env=(("HTTPS_PROXY", f"http://{TINYPROXY}:8888"),)),),
    ),
    # A proxy that offers only Windows schemes.
    Scenario(
        "pac_proxy_windows_schemes",
        _pac_world(proxy="proxy407-windows"),
        runs=(Run((URL, "--pac-url", PAC_URL, "--json"), (
            Layer("L2", "UNKNOWN", "credentials_required", CHALLENGED),
            Finding("L2", "proxy_challenge", {"proxy_challenge.endpoint": f"{PROXY}:3128"},
                    {"proxy_challenge.status": 407,
                     "proxy_challenge.schemes": [{"scheme": "NTLM", "realm": ""}, {"scheme": "Negotiate", "realm": ""}]}),
            WITH_PAC_AND_PROXY,
        ), timeout="10", probe_timeout="4"),),
    ),
]

# Answers and servers that once led the layers astray: each run shows the sound reading.
LOCAL_SERVICE = "127.0.0.1"  # where Linux delivers a connection to the unspecified address

_MISREAD = [
    # A DNS filter blocks the name by answering 0.0.0.0 and ::. Connecting there would reach a service on
    # this machine (one listens), so nothing is dialled and L1 says the name was blocked.
    Scenario(
        "resolve_blocked_unspecified",
        World(servers=(DNS(RESOLVER, {HOST: ("0.0.0.0", "::")}), TLS("valid", "localhost", LOCAL_SERVICE)),
              resolvers=(RESOLVER,), capture=True),
        runs=(Run((URL, "--json"), (
            Exit(4),
            Layer("L1", "FAIL", None, "every address found for this name is the unspecified address (0.0.0.0 and ::), "
                  'which means "nowhere" - that is how a DNS filter blocks a name, so there is nothing to connect to '
                  "and the address is not passed on", 3),
            Finding("L1", "name_resolution", {"name_resolution.query_type": "A"},
                    {"summary": f"{RESOLVER} answered NOERROR for {HOST} A, and 0.0.0.0 is the address that means "
                                '"nowhere", which is how DNS filters block a name, so it is not connected to'}),
            _system_view(addresses=["0.0.0.0", "::"]),
            NOTHING_TO_CONNECT,
            Verdict("FAIL", "L1"),
            Contacted((("udp", RESOLVER, 53),)),
        )),),
    ),
]

_MISREAD += [
    # At TLS 1.3 a server that requires a client certificate refuses our empty one after our handshake
    # call has returned; reading once more sees its alert.
    Scenario(
        "tls_client_certificate_required",
        _served(TLS("valid", HOST, HOST_V4, extra=("-Verify", "1"))),
        runs=(Run((URL, "--json"), (
            Exit(4),
            _tls("FAIL", "none of the 1 address(es) completed a TLS handshake"),
            _row(completed=False, not_completed="the server did not complete a TLS handshake"),
            Verdict("FAIL", "L4"),
        )),),
    ),
    # A target written with the root's trailing dot: DNS is asked for the name as written, the server is
    # sent and judged by the name without the dot, and its leaf covers it.
    Scenario(
        "tls_trailing_dot",
        World(servers=(DNS(RESOLVER, {HOST: (HOST_V4,)}), TLS("valid", HOST, HOST_V4)), resolvers=(RESOLVER,), trust=("root",), capture=True),
        runs=(Run((f"https://{HOST}./", "--json"), (
            Exit(0),
            Layer("L1", "PASS", None, ANY, 3),
            _tls("PASS", "1 of 1 address(es) completed a handshake and presented the same chain of 2 certificate(s)"),
            _row(completed=True, server_name=HOST, name_covered=True),
            Contacted((("udp", RESOLVER, 53), ("tcp", HOST_V4, 443))),
        )),),
    ),
    # An old server: a 1024-bit RSA leaf under a SHA-1 signature, signing the handshake with SHA-1 only.
    # The library's default security level would end the handshake; here the chain is described.
    Scenario(
        "tls_weak_chain",
        _served(TLS("weak", HOST, HOST_V4, extra=("-tls1_2", "-sigalgs", "RSA+SHA1", "-cipher", "DEFAULT@SECLEVEL=0"))),
        runs=(Run((URL, "--json"), (
            Exit(0),
            _tls("PASS", "1 of 1 address(es) completed a handshake and presented the same chain of 2 certificate(s)"),
            _row(completed=True, version="TLS 1.2", name_covered=True, chain_complete=True),
        )),),
    ),
]

# Nameserver lines glibc reads by inet_aton: the short and the octal form of two loopback resolvers.
SHORT_RESOLVER, OCTAL_RESOLVER = ("127.54.1", "127.54.0.1"), ("127.054.0.1", "127.44.0.1")

_MISREAD += [
    # Both resolvers are asked, and allowed, under the addresses glibc sends to; nothing else is contacted.
    Scenario(
        "resolve_inet_aton_forms",
        World(servers=(DNS(SHORT_RESOLVER[1], {HOST: (HOST_V4,)}), DNS(OCTAL_RESOLVER[1], {HOST: (HOST_V4,)})),
              resolvers=(SHORT_RESOLVER[0], OCTAL_RESOLVER[0]), capture=True),
        runs=(Run((URL, "--json"), (
            Layer("L1", "PASS", None, "asked 2 resolver(s) for 2 record type(s) and got 4 answer(s), and the system "
                  "view answered, and both views resolved this name to the same addresses", 5),
            *(Finding("L1", "name_resolution", {"name_resolution.resolver": r, "name_resolution.query_type": "A"},
                      {"name_resolution.addresses": [HOST_V4]}) for r in (SHORT_RESOLVER[1], OCTAL_RESOLVER[1])),
            _system_view(addresses=[HOST_V4], no_answer=None),
            Contacted((("udp", SHORT_RESOLVER[1], 53), ("udp", OCTAL_RESOLVER[1], 53), ("tcp", HOST_V4, 443))),
        )),),
    ),
]

FAILING = "127.55.0.1"  # a resolver whose every reply is SERVFAIL

_MISREAD += [
    # glibc's "try again" after a SERVFAIL that came back in milliseconds is no time-out.
    Scenario(
        "resolve_servfail",
        World(servers=(FailingDNS(FAILING),), resolvers=(FAILING,), capture=True),
        runs=(Run((URL, "--json"), (
            Exit(4),
            Layer("L1", "FAIL", None, ANY, 3),
            Finding("L1", "name_resolution", {"name_resolution.query_type": "A"},
                    {"name_resolution.response_code": "SERVFAIL", "name_resolution.no_answer": None}),
            _system_view(no_answer=None, addresses=[]),
            Finding("L1", "name_resolution", {"name_resolution.view": "system"},
                    {"summary": f"the system view found no address for {HOST} through the resolver this platform "
                                "uses: the lookup gave up because the resolver replied SERVFAIL, a failure rather than "
                                "an answer, as it did to this program's own queries - a reply came, so this is not a "
                                "time-out"}),
            Contacted((("udp", FAILING, 53),)),
        )),),
    ),
]

PROHIBITED_V6, BLACKHOLED_V6 = "2001:db8::a1", "2001:db8::a2"  # behind a prohibit and a blackhole route

_MISREAD += [
    # A prohibit route (EACCES) and a blackhole route (EINVAL): no route, not a reset; nothing is sent.
    Scenario(
        "reach_no_route",
        World(servers=(DNS(RESOLVER, {HOST: (PROHIBITED_V6, BLACKHOLED_V6)}),), resolvers=(RESOLVER,),
              routes=(("prohibit", PROHIBITED_V6), ("blackhole", BLACKHOLED_V6)), capture=True),
        runs=(Run((URL, "--json"), (
            Exit(4),
            Layer("L3", "FAIL", None, "none of the 2 address(es) this name resolved to accepted a connection", 2),
            *(Finding("L3", "tcp_connect", {"tcp_connect.address": a},
                      {"summary": f"{a} on port 443: the network reported no route to this address",
                       "tcp_connect.outcome": "unreachable"}) for a in (PROHIBITED_V6, BLACKHOLED_V6)),
            Verdict("FAIL", "L3"),
            Contacted((("udp", RESOLVER, 53),)),
        )),),
    ),
]

LINK_RESOLVER = "fe80::53"  # on the lab's veth link, so written with its zone in resolv.conf

_MISREAD += [
    # A link-local resolver with its zone: both direct queries and glibc's reach it, and it is allowed.
    Scenario(
        "resolve_link_local_zone",
        World(servers=(DNS(LINK_RESOLVER, {HOST: (HOST_V4,)}, interface="lvlink"),),
              resolvers=(f"{LINK_RESOLVER}%lvlink",), capture=True),
        runs=(Run((URL, "--json"), (
            Layer("L1", "PASS", None, "asked 1 resolver(s) for 2 record type(s) and got 2 answer(s), and the system "
                  "view answered, and both views resolved this name to the same addresses", 3),
            Finding("L1", "name_resolution", {"name_resolution.query_type": "A"},
                    {"name_resolution.resolver": f"{LINK_RESOLVER}%lvlink", "name_resolution.addresses": [HOST_V4]}),
            _system_view(addresses=[HOST_V4], no_answer=None),
            Contacted((("udp", LINK_RESOLVER, 53), ("tcp", HOST_V4, 443))),
        )),),
    ),
]

# User information in proxy settings and targets written without a scheme, with "//" alone, and with a
# space, masked on the page, in JSON, in --out files and in complaints; an IPv6 literal target under
# --redact keeps its brackets and port and the one pseudonym of its address.
PROXY = "127.31.0.1:3128"
USERINFO_ENV = (("HTTPS_PROXY", f"labuser:s3cret-a@{PROXY}"), ("https_proxy", f"//labuser:s3cret-b@{PROXY}"),
                ("HTTP_PROXY", f"http://lab user:s3cret c@{PROXY}"))
NO_SECRETS = Hidden(("s3cret",))


def _carried(name, value):
    return Finding("L0", "environment_variable", {"environment_variable.name": name},
                   {"environment_variable.carried_credentials": True, "environment_variable.value": value})


_MASKING = [
    Scenario(
        "masked_userinfo",
        SITE,
        runs=(
            # Every spelling names a proxy the runtimes would use, and none runs in this world, so the proxy
            # layer fails (exit 4); what matters here is that no secret shows anywhere.
            Run((URL, "--json"), (
                Exit(4), NO_SECRETS, _carried("HTTPS_PROXY", f"[redacted]@{PROXY}"),
                _carried("https_proxy", f"//[redacted]@{PROXY}"), _carried("HTTP_PROXY", f"http://[redacted]@{PROXY}"),
            ), env=USERINFO_ENV),
            Run((URL,), (Exit(4), NO_SECRETS, Page(False, False, ("HTTPS_PROXY is set",))), env=USERINFO_ENV),
            Run((URL, "--out", "{out}/report.txt"), (Exit(4), NO_SECRETS, ReportFile("report.txt")), env=USERINFO_ENV),
            *(Run((target,), (Exit(2), NO_SECRETS, Streams(stdout_empty=True))) for target in (
                f"labuser:s3cret-d@{HOST_V4}:8080", f"//labuser:s3cret-e@{HOST}/", f"https://lab user:s3cret-f@{HOST}/",
                f"https://labuser:s3cret%23g@h%40{HOST}/")),
        ),
    ),
    Scenario(
        "redact_ipv6_literal",
        World(),
        runs=(Run(("https://[::1]:9/", "--redact", "--json"), (
            Exit(4),
            Field("run.target", "https://[[host-1]]:9/"),
            Finding("L3", "tcp_connect", {"tcp_connect.address": "::1"},
                    {"summary": "[host-1] on port 9: something answered and refused the connection"}),
            Hidden(("[host-2]",)),
        )),),
    ),
]

OWN_BUNDLE = "/etc/ssl/it's curl's bundle.pem"  # a name a shell would misread unquoted
CURL_OWN = (("CURL_CA_BUNDLE", OWN_BUNDLE),)
# The lab root nowhere: the world's bundle holds another authority only, and curl is on PATH.
FIX_WORLD = World(servers=(DNS(RESOLVER, {HOST: (HOST_V4,)}), TLS("valid", HOST, HOST_V4)), resolvers=(RESOLVER,),
                  trust=("mitmproxy",), runtimes=("curl",))


def _curl_exits(rc, env=()):
    return Runtime(("curl", "--silent", "--show-error", "--max-time", "10", "--output", "/dev/null", URL), rc, env)


def _fix_run(code, detail, curl, before, env=(), *more):
    """A run whose curl row holds `curl`; budgets leave room for asking curl."""
    return Run((URL, "--json"), (
        Exit(code), Layer("L5", "FAIL" if code else "PASS", None, detail, 3),
        Finding("L5", "trust_store", {"trust_store.runtime": "curl"},
                {f"trust_store.{k}": v for k, v in curl.items()}), *more,
    ), env=env, before=before, timeout="20", probe_timeout="10")


_FIXES = [
    # curl, this distribution's own build, judges by the world's bundle: both rows refuse and curl itself
    # refuses. The command the platform store's row offers, run in the world with the lab root, makes both
    # rows and curl itself accept.
    Scenario("fix_applied_bundle", FIX_WORLD, runs=(
        _fix_run(4, "2 of 2 store(s) do not trust the presented chain",
                 {"trusts_presented_chain": False, "defers_to.runtime": "system-store", "fix": None},
                 (_curl_exits(60),), (),
                 _store(trusts_presented_chain=False, trust_failure="unknown_authority",
                        **{"fix.command": f"cat '<certificate.pem>' >> '{BUNDLE}'"})),
        _fix_run(0, "all 2 store(s) found trust the presented chain", {"trusts_presented_chain": True},
                 (ApplyFix(1, "system-store", "root"), _curl_exits(0))),
    )),
    # curl told to read a bundle of its own whose name holds quotes and spaces: its row offers the command
    # for that file, quoted, and that command run in the world makes curl accept; the platform store still
    # refuses.
    Scenario("fix_applied_curl_bundle", FIX_WORLD, runs=(
        _fix_run(4, "2 of 2 store(s) do not trust the presented chain",
                 {"trusts_presented_chain": False, "store_path": OWN_BUNDLE,
                  "fix.command": "cat '<certificate.pem>' >> '/etc/ssl/it'\\''s curl'\\''s bundle.pem'"},
                 (Place("mitmproxy", OWN_BUNDLE), _curl_exits(60, CURL_OWN)), CURL_OWN),
        _fix_run(4, "1 of 2 store(s) do not trust the presented chain", {"trusts_presented_chain": True},
                 (ApplyFix(1, "curl", "root"), _curl_exits(0, CURL_OWN)), CURL_OWN),
    )),
]

# Scripts fetched over https, each from a server of its own presenting one lab chain, checked against
# the system store: a script from a server that cannot be authenticated is not fetched, so never run
# (the proxy it names is never asked), and the reason says what failed.
CHOSEN = "127.31.0.1"  # the proxy PAC_SCRIPT names, which demands credentials
PAC_HTTPS = {  # chain profile -> (server name, address)
    "valid": ("pac.vetlab.test", "127.32.0.2"),
    "self_signed": ("self.pac.vetlab.test", "127.32.0.3"),
    "wrong_name": ("named.pac.vetlab.test", "127.32.0.4"),
    "expired": ("old.pac.vetlab.test", "127.32.0.5"),
}
UNAUTHENTICATED = ("the automatic configuration script could not be fetched: the server's certificate {}, and a "
                   "script is foreign code that linkvetter runs only from a server it can authenticate")


def _https_run(profile, fetched, *expect, contacted=()):
    host, address = PAC_HTTPS[profile]
    url = f"https://{host}/proxy.pac"
    return Run((URL, "--pac-url", url, "--json"), (
        Finding("L2", "pac_script", {"pac_script.url": url}, {"pac_script.fetched": fetched, **expect[0]}),
        *expect[1:],
        Contacted(SITE_ONLY.allowed + (("tcp", address, 443),) + contacted),
    ), timeout="10", probe_timeout="4")


def _unauthenticated(profile, why):
    return _https_run(profile, False, {"pac_script.outcome": "", "pac_script.detail": UNAUTHENTICATED.format(why)},
                      Layer("L2", "UNKNOWN", "undetermined"))


def _https_world(*profiles):
    served = {p: PAC_HTTPS[p] for p in profiles}
    return World(servers=(*SITE.servers, HTTP(CHOSEN, 3128, "proxy407"),
                          *(HTTP(a, 443, "pac", PAC_SCRIPT, tls=p, name=h) for p, (h, a) in served.items())),
                 resolvers=SITE.resolvers, hosts=tuple((a, h) for h, a in served.values()), trust=SITE.trust,
                 capture=True)


_PAC_HTTPS = [
    Scenario(
        "pac_https_trusted",
        _https_world("valid"),
        runs=(
            _https_run("valid", True, {"pac_script.outcome": "answered", "pac_script.answer": f"PROXY {CHOSEN}:3128"},
                       Layer("L2", "UNKNOWN", "credentials_required", CHALLENGED),
                       Finding("L2", "proxy_challenge", {"proxy_challenge.endpoint": f"{CHOSEN}:3128"},
                               {"proxy_challenge.named_by": ["pac"], "proxy_challenge.status": 407}),
                       contacted=(("tcp", CHOSEN, 3128),)),
        ),
    ),
    Scenario(
        "pac_https_unauthenticated",
        _https_world("self_signed", "wrong_name", "expired"),
        runs=(
            _unauthenticated("self_signed", "is not one this machine's certificate store trusts"),
            # Under the trusted root, for another name or out of its dates: the reason is that, not the store.
            _unauthenticated("wrong_name", "does not cover the name in the script's address"),
            _unauthenticated("expired", "is outside the dates it is valid for"),
        ),
    ),
]

SCENARIOS = {s.name: s for s in _ALL + _RESOLUTION + _REACH + _HANDSHAKE + _MASKING + _MISREAD + _PROXY + _TRUST + _PAGES + _PAC + _PAC_HTTPS + _FIXES + AGREEMENT}
