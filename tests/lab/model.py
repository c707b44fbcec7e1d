"""What a scenario declares: the world it builds, the checks made inside it without the binary, and
the runs of the binary with their expectations."""

import ipaddress
from dataclasses import dataclass, field

from servers import listen_address


NSSWITCH = "passwd: files\ngroup: files\nshadow: files\nhosts: files dns\n"


def _plain_address(text):
    """An address written the one way ip(8) takes it (not "127.54.1", which glibc reads too, nor one with
    a zone, which lives on its link)."""
    try:
        return "%" not in text and ipaddress.ip_address(text).compressed == text.lower()
    except ValueError:
        return False


@dataclass(frozen=True)
class Interrupt:
    """SIGINTs sent to the binary by its pid, each once the one before was taken, starting when:
    heard (the world's Silent server has heard a query) or writing (the binary is blocked writing its
    report to a standard output nobody reads yet)."""

    count: int
    when: str


@dataclass(frozen=True)
class World:
    servers: tuple = ()
    resolvers: tuple = ()  # nameserver lines of the namespace's resolv.conf, in order
    hosts: tuple = ()  # (address, name) lines of the namespace's hosts file
    trust: tuple = ()  # authorities (pki.AUTHORITIES) in the namespace's CA bundle; empty keeps the machine's
    addresses: tuple = ()  # further loopback addresses beyond those the servers listen on
    blackholes: tuple = ()  # IPv6 addresses whose packets vanish without an answer (see world.py)
    routes: tuple = ()  # (type, IPv6 address): a route of that type (prohibit, blackhole, unreachable) to it
    capture: bool = False  # capture the loopback during each run, for Contacted
    # Runtimes the binary may find: each name is linked into the world's bin folder (the PATH of every run)
    # from the machine's own folders, or "name=/absolute/path" from that path; "java" also leaves the machine's
    # Java installations, and "git" the system configuration files, in view. Without them the trust matrix
    # sees the platform's store alone.
    runtimes: tuple = ()

    def all_addresses(self):
        wanted = [listen_address(s) for s in self.servers] + list(self.addresses)
        wanted += [r for r in self.resolvers if _plain_address(r)]
        return list(dict.fromkeys(wanted))

    def etc(self):
        files = {
            "resolv.conf": "".join(f"nameserver {r}\n" for r in self.resolvers) or "# no resolvers\n",
            "hosts": "127.0.0.1 localhost\n::1 localhost\n" + "".join(f"{a} {n}\n" for a, n in self.hosts),
            # The system view reads the hosts file, then DNS, whatever the machine running the lab does.
            "nsswitch.conf": NSSWITCH,
        }
        return files


@dataclass(frozen=True)
class Run:
    """One run of the binary. Arguments and environment values may name {out}, the lab's output
    folder. Budgets are kept short so every run ends in seconds."""

    args: tuple
    expect: tuple = ()
    env: tuple = ()  # (name, value) added to a bare environment
    tty: bool = False  # standard output is a terminal (under script)
    timeout: str = "5"
    probe_timeout: str = "1"
    interrupt: Interrupt | None = None
    before: tuple = ()  # steps taken inside the world before this run (steps.py)

    def argv(self, out):
        args = [a.format(out=out) for a in self.args]
        if "--timeout" not in args:
            args += ["--timeout", self.timeout]
        if "--probe-timeout" not in args:
            args += ["--probe-timeout", self.probe_timeout]
        return args

    def report_path(self, out):
        """Where the JSON report goes: None (none written), "-" (standard output) or a file."""
        args = self.argv(out)
        if self.interrupt:
            return None  # an interrupted run leaves no report to read
        json = "--json" in args or any(a in ("--format=json",) for a in args) or (
            "--format" in args and args[args.index("--format") + 1] == "json")
        if not json:
            return None
        return args[args.index("--out") + 1] if "--out" in args else "-"


@dataclass(frozen=True)
class Probe:
    """A check made inside the world without the binary: a client of inside.py or openssl s_client."""

    kind: str  # dns, http, tls
    args: tuple
    expect: dict = field(default_factory=dict)


@dataclass(frozen=True)
class Scenario:
    name: str
    world: World
    runs: tuple = ()
    probes: tuple = ()
    doc: str = ""
    # Called with the built world before the runs; returns names for {name} fields in the runs' environment.
    setup: object = None
    deadline: int = 0  # seconds for the whole scenario, when it needs more than the lab's usual
