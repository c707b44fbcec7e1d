"""A packet capture on the namespace loopback, read back as the places the run contacted.

A canary datagram is sent just after the capture starts and again just before it stops; a capture
that holds both saw the whole run, so "contacted nothing else" is a finding and not an empty file.
"""

import ipaddress
import os
import signal
import socket
import struct
import time
from dataclasses import dataclass

from servers import inside, listen_address

CANARY = ("127.0.0.1", 9)
FILTER = "tcp or udp"


@dataclass(frozen=True)
class Packet:
    proto: str
    src: str
    sport: int
    dst: str
    dport: int
    syn_only: bool = False  # a TCP SYN without ACK: a connection attempt
    payload: bytes = b""  # what the segment or datagram carried


def _transport(proto, src, dst, data):
    if proto == 6 and len(data) >= 14:
        sport, dport = struct.unpack("!HH", data[:4])
        flags = data[13]
        return Packet("tcp", src, sport, dst, dport, flags & 0x12 == 0x02, data[(data[12] >> 4) * 4:])
    if proto == 17 and len(data) >= 4:
        sport, dport = struct.unpack("!HH", data[:4])
        return Packet("udp", src, sport, dst, dport, payload=data[8:])
    return None


def _ip(frame):
    version = frame[0] >> 4
    if version == 4:
        ihl = (frame[0] & 0xF) * 4
        total = struct.unpack("!H", frame[2:4])[0]
        src = socket.inet_ntop(socket.AF_INET, frame[12:16])
        dst = socket.inet_ntop(socket.AF_INET, frame[16:20])
        return _transport(frame[9], src, dst, frame[ihl:total])
    if version == 6:
        length = struct.unpack("!H", frame[4:6])[0]
        src = socket.inet_ntop(socket.AF_INET6, frame[8:24])
        dst = socket.inet_ntop(socket.AF_INET6, frame[24:40])
        return _transport(frame[6], src, dst, frame[40:40 + length])  # the lab sends no extension headers
    return None


def read_pcap(path):
    with open(path, "rb") as f:
        data = f.read()
    magic = data[:4]
    order = {b"\xd4\xc3\xb2\xa1": "<", b"\xa1\xb2\xc3\xd4": ">",
             b"\x4d\x3c\xb2\xa1": "<", b"\xa1\xb2\x3c\x4d": ">"}.get(magic)
    if order is None:
        raise ValueError(f"{path} is not a pcap file")
    linktype = struct.unpack(order + "I", data[20:24])[0]
    skip = {1: 14, 113: 16, 276: 20}.get(linktype)  # Ethernet (lo), Linux cooked v1 and v2
    if skip is None:
        raise ValueError(f"{path} has link type {linktype}, which the lab does not read")
    packets, i = [], 24
    while i + 16 <= len(data):
        incl = struct.unpack(order + "I", data[i + 8:i + 12])[0]
        frame = data[i + 16:i + 16 + incl]
        i += 16 + incl
        if len(frame) > skip:
            p = _ip(frame[skip:])
            if p:
                packets.append(p)
    return packets


class Capture:
    def __init__(self, world, label="capture"):
        self.world = world
        self.path = os.path.join(world.workdir, f"{label}.pcap")
        self.process = None

    def start(self):
        # Whole packets, so that what was sent can be searched as well as where it went.
        self.process = self.world.ns.start("tcpdump", ["tcpdump", "-i", "lo", "-n", "-U", "--immediate-mode", "-Z", "root", "-s", "0",
                                                       "-w", self.path, FILTER])
        self.process.wait_for("listening on")
        self._canary(1)

    def _canary(self, count, seconds=3):
        """Sends a canary and waits until the file holds `count` of them: tcpdump may still be reading
        behind the kernel on a busy machine, and what it has not read when it stops is lost."""
        inside(self.world.ns, "udp-send", *CANARY)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                seen = sum(1 for p in read_pcap(self.path) if p.proto == "udp" and (p.dst, p.dport) == CANARY)
            except (OSError, ValueError, IndexError, struct.error):
                seen = 0  # not written yet, or a record still being written
            if seen >= count:
                return
            time.sleep(0.05)

    def stop(self):
        self._canary(2)
        self.process.stop(signal.SIGINT)  # tcpdump writes out what it holds on SIGINT
        return read_pcap(self.path)


def canonical(address):
    return ipaddress.ip_address(address).compressed


def contacts(packets, servers):
    """Where packets were sent to start something: TCP connection attempts and UDP datagrams that are
    not a lab server's replies. Returns sorted (proto, address, port), and whether both canaries arrived."""
    replies_from = {(s.proto, canonical(listen_address(s)), s.port) for s in servers}
    canaries = 0
    seen = set()
    for p in packets:
        if p.proto == "udp" and (p.dst, p.dport) == CANARY:
            canaries += 1
        elif p.proto == "udp" and (p.proto, p.src, p.sport) not in replies_from:
            seen.add((p.proto, p.dst, p.dport))
        elif p.syn_only:
            seen.add((p.proto, p.dst, p.dport))
    return sorted(seen), canaries >= 2


def streams(packets):
    """What each flow carried, its segments joined in capture order (loopback loses nothing), keyed by
    (proto, source, source port, destination, destination port)."""
    flows = {}
    for p in packets:
        if p.payload:
            key = (p.proto, p.src, p.sport, p.dst, p.dport)
            flows[key] = flows.get(key, b"") + p.payload
    return flows
