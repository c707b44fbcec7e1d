"""The servers a world can hold. Each declares where it listens; `start` launches it inside the
namespace and `ready` returns once it answers there, so a scenario never races its own servers.
All of a world's servers are launched before any is waited for."""

import json
import os
import sys
import time
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
INSIDE = os.path.join(HERE, "inside.py")


def bracket(address):
    return f"[{address}]" if ":" in address else address


def inside(ns, *args, timeout=10):
    """Runs one client of inside.py in the namespace and returns its JSON answer."""
    done = ns.sh([sys.executable, INSIDE, *map(str, args)], timeout=timeout)
    return json.loads(done.stdout)


@dataclass(frozen=True)
class DNS:
    """dnsmasq answering fixed records and nothing else (NXDOMAIN below `domain`)."""

    listen: str
    records: dict = field(default_factory=dict)  # name -> addresses, A and AAAA by family
    domain: str = "test"
    port: int = 53
    proto: str = "udp"
    interface: str = ""  # listen on this interface's addresses instead (a link-local one needs its zone)

    def start(self, world):
        where = f"--interface={self.interface}" if self.interface else f"--listen-address={self.listen}"
        argv = ["dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
                "--bind-interfaces", where,
                f"--port={self.port}", f"--local=/{self.domain}/", "--user=root", "--group=root",
                "--pid-file=", "--log-facility=-", "--log-queries"]
        argv += [f"--host-record={name},{a}" for name, addrs in self.records.items() for a in addrs]
        return world.ns.start(f"dnsmasq-{self.listen}", argv)

    def ready(self, world, p):
        probe = next(iter(self.records), f"ready.{self.domain}")
        for _ in range(50):
            server = f"{self.listen}%{self.interface}" if self.interface else self.listen
            if "rcode" in inside(world.ns, "dns", server, probe, "A", self.port):
                return
        raise RuntimeError(f"dnsmasq on {self.listen} never answered:\n{p.output()[-2000:]}")


@dataclass(frozen=True)
class TLS:
    """openssl s_server presenting a lab chain (see pki.PROFILES) and answering GET / with a status page."""

    profile: str
    host: str
    address: str
    port: int = 443
    extra: tuple = ()  # further s_server switches, e.g. ("-tls1",) or ("-verify", "1")
    proto: str = "tcp"

    def start(self, world):
        chain = world.pki.chain(self.profile, self.host)
        argv = ["openssl", "s_server", "-accept", f"{bracket(self.address)}:{self.port}", "-cert", chain.leaf,
                "-key", chain.key, "-www", *self.extra]
        if os.path.getsize(chain.served):
            argv += ["-cert_chain", chain.served]
        return world.ns.start(f"tls-{self.profile}-{self.address}-{self.port}", argv)

    def ready(self, world, p):
        p.wait_for("ACCEPT")


class _StandIn:
    """A server of inside.py, which says "ready" once it listens."""

    def launch(self, world, command, *args):
        label = f"{command}-{self.address}-{self.port}"
        return world.ns.start(label, [sys.executable, INSIDE, command, self.address, str(self.port), *args])

    def ready(self, world, p):
        p.wait_for("ready")


@dataclass(frozen=True)
class HTTP(_StandIn):
    """A plain HTTP server: plain (200 with body), pac (body served as a PAC script; 400 to a request
    carrying Authorization), proxy407, proxy407-windows (NTLM and Negotiate), notfound (404), redirect
    (302 to body), big (body repeated past 2 MiB) or silent (never answers). With `tls` (a profile of
    pki.PROFILES) it speaks HTTPS, presenting that chain for `name`."""

    address: str
    port: int = 80
    mode: str = "plain"
    body: str = "linkvetter lab\n"
    proto: str = "tcp"
    tls: str = ""
    name: str = ""

    def start(self, world):
        if not self.tls:
            return self.launch(world, "serve-http", self.mode, self.body)
        chain = world.pki.chain(self.tls, self.name)
        presented = os.path.join(world.ns.workdir, f"https-{self.address}-{self.port}.pem")
        with open(presented, "w") as out:
            for part in (chain.leaf, chain.served):
                with open(part) as f:
                    out.write(f.read())
        return self.launch(world, "serve-http", self.mode, self.body, presented, chain.key)


@dataclass(frozen=True)
class Silent(_StandIn):
    """A UDP port that reads and never answers, such as a resolver that has gone quiet. It says
    "heard" for every datagram, so a run can be interrupted while it waits."""

    address: str
    port: int = 53
    proto: str = "udp"

    def start(self, world):
        return self.launch(world, "serve-silent-udp")


@dataclass(frozen=True)
class OldTLS(_StandIn):
    """A server that speaks nothing newer than TLS 1.0 and answers every client hello with a TLS 1.0
    hello (openssl s_server limited to TLS 1.0 refuses a modern hello with an alert instead)."""

    address: str
    port: int = 443
    proto: str = "tcp"

    def start(self, world):
        return self.launch(world, "serve-old-tls")


@dataclass(frozen=True)
class FailingDNS(_StandIn):
    """A resolver that answers every query at once with SERVFAIL, as one whose upstream is broken does."""

    address: str
    port: int = 53
    proto: str = "udp"

    def start(self, world):
        return self.launch(world, "serve-failing-dns")


@dataclass(frozen=True)
class Tinyproxy:
    """Debian's tinyproxy listening on one address, demanding Basic credentials when auth names a user
    and a password."""

    address: str
    port: int = 8888
    auth: tuple = ()  # (user, password)
    proto: str = "tcp"

    def start(self, world):
        conf = os.path.join(world.ns.workdir, f"tinyproxy-{self.address}-{self.port}.conf")
        lines = [f"Port {self.port}", f"Listen {self.address}", "Timeout 5", "MaxClients 8", "LogLevel Info",
                 "User nobody", "Group nogroup", "Allow 127.0.0.0/8", "ConnectPort 443"]
        if self.auth:
            lines.append(f"BasicAuth {self.auth[0]} {self.auth[1]}")
        with open(conf, "w") as f:
            f.write("\n".join(lines) + "\n")
        return world.ns.start(f"tinyproxy-{self.address}-{self.port}", ["tinyproxy", "-d", "-c", conf])

    def ready(self, world, p):
        for _ in range(50):
            if "status" in inside(world.ns, "http", self.address, self.port, "ready.test"):
                return
            time.sleep(0.1)
        raise RuntimeError(f"tinyproxy on {self.address} never answered:\n{p.output()[-2000:]}")


def listen_address(server):
    return getattr(server, "listen", None) or server.address
