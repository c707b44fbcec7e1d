"""Small clients and stand-in servers that run inside a lab namespace (ip netns exec python3 inside.py ...).

Clients print one JSON object; servers print "ready" once they listen and serve until stopped.
Only standard library: the lab must not depend on the client libraries it is meant to check.
"""

import http.server
import json
import os
import socket
import ssl
import struct
import sys
import time

TYPES = {"A": 1, "AAAA": 28}


def _family(address):
    return socket.AF_INET6 if ":" in address else socket.AF_INET


def _query(name, qtype, ident):
    header = struct.pack("!HHHHHH", ident, 0x0100, 1, 0, 0, 0)
    labels = b"".join(bytes([len(p)]) + p.encode() for p in name.rstrip(".").split("."))
    return header + labels + b"\0" + struct.pack("!HH", TYPES[qtype], 1)


def _skip_name(msg, i):
    while msg[i]:
        if msg[i] & 0xC0 == 0xC0:
            return i + 2
        i += msg[i] + 1
    return i + 1


def _answers(msg):
    ident, flags, qd, an = struct.unpack("!HHHH", msg[:8])
    i = 12
    for _ in range(qd):
        i = _skip_name(msg, i) + 4
    addresses = []
    for _ in range(an):
        i = _skip_name(msg, i)
        rtype, _, _, length = struct.unpack("!HHIH", msg[i:i + 10])
        data = msg[i + 10:i + 10 + length]
        i += 10 + length
        if rtype == 1:
            addresses.append(socket.inet_ntop(socket.AF_INET, data))
        elif rtype == 28:
            addresses.append(socket.inet_ntop(socket.AF_INET6, data))
    return ident, flags & 0xF, addresses


def dns(server, name, qtype="A", port="53"):
    ident = int.from_bytes(os.urandom(2), "big")
    with socket.socket(_family(server), socket.SOCK_DGRAM) as s:
        s.settimeout(0.5)
        s.sendto(_query(name, qtype, ident), (server, int(port)))
        reply, _ = s.recvfrom(4096)
    got, rcode, addresses = _answers(reply)
    return {"id_matches": got == ident, "rcode": rcode, "addresses": addresses}


def http_get(address, port, host, path="/"):
    with socket.create_connection((address, int(port)), timeout=2) as s:
        s.sendall(f"GET {path} HTTP/1.0\r\nHost: {host}\r\n\r\n".encode())
        data = b""
        while chunk := s.recv(65536):
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    return {"status": int(head.split()[1]), "body": body.decode(errors="replace")}


def udp_send(address, port, payload="lab-canary"):
    with socket.socket(_family(address), socket.SOCK_DGRAM) as s:
        s.sendto(payload.encode(), (address, int(port)))
    return {"sent": True}


class _Handler(http.server.BaseHTTPRequestHandler):
    mode = "plain"
    body = b""

    def log_message(self, *args):
        pass

    def _answer(self):
        if self.mode == "proxy407":
            self.send_response(407)
            self.send_header("Proxy-Authenticate", 'Basic realm="lab"')
            body = b""
        elif self.mode == "proxy407-windows":
            self.send_response(407)
            self.send_header("Proxy-Authenticate", "NTLM")
            self.send_header("Proxy-Authenticate", "Negotiate")
            body = b""
        elif self.mode == "pac" and self.headers.get("Authorization") is not None:
            # A script behind a login: a client that sent a credential is refused, so a fetched
            # script proves none was sent.
            self.send_response(400)
            body = b""
        elif self.mode == "notfound":
            self.send_response(404)
            body = b"not here"
        elif self.mode == "redirect":
            self.send_response(302)
            self.send_header("Location", self.body.decode())
            body = b""
        elif self.mode == "silent":
            time.sleep(3600)
            return
        elif self.mode == "big":
            self.send_response(200)
            body = self.body * (2 * 1024 * 1024 // max(1, len(self.body)) + 1)
        else:
            self.send_response(200)
            self.send_header("Content-Type", "application/x-ns-proxy-autoconfig" if self.mode == "pac" else "text/plain")
            body = self.body
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    do_GET = do_HEAD = do_CONNECT = _answer


def serve_http(address, port, mode, body, chain="", key=""):
    """Plain HTTP, or HTTPS presenting the certificates in chain (leaf first) when it is given."""
    class Server(http.server.ThreadingHTTPServer):
        address_family = _family(address)

    _Handler.mode = mode
    _Handler.body = body.encode()
    server = Server((address, int(port)), _Handler)
    if chain:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(chain, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("ready", flush=True)
    server.serve_forever()


def serve_silent_udp(address, port):
    """Reads datagrams and never answers: a resolver that has gone quiet."""
    s = socket.socket(_family(address), socket.SOCK_DGRAM)
    s.bind((address, int(port)))
    print("ready", flush=True)
    while True:
        s.recvfrom(4096)
        print("heard", flush=True)


def serve_failing_dns(address, port, rcode="2"):
    """Answers every query at once with a failure code (SERVFAIL unless told), as a resolver whose
    upstream is broken does."""
    s = socket.socket(_family(address), socket.SOCK_DGRAM)
    s.bind((address, int(port)))
    print("ready", flush=True)
    while True:
        query, peer = s.recvfrom(4096)
        if len(query) < 12:
            continue
        ident, flags = struct.unpack("!HH", query[:4])
        reply_flags = 0x8000 | (flags & 0x7900) | 0x0080 | int(rcode)  # QR, opcode and RD kept, RA, rcode
        question = query[12:]
        s.sendto(struct.pack("!HHHHHH", ident, reply_flags, 1, 0, 0, 0) + question, peer)


def _old_server_hello():
    """A TLS 1.0 server hello choosing TLS_RSA_WITH_AES_128_CBC_SHA, with no extensions."""
    body = struct.pack("!H", 0x0301) + os.urandom(32) + b"\0" + struct.pack("!HB", 0x002F, 0)
    handshake = b"\x02" + len(body).to_bytes(3, "big") + body
    return struct.pack("!BHH", 0x16, 0x0301, len(handshake)) + handshake


def serve_old_tls(address, port):
    """Answers every client hello with a TLS 1.0 hello, as a server too old to read the versions a
    client offers does, then waits for the client to hang up."""
    s = socket.socket(_family(address), socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((address, int(port)))
    s.listen(8)
    print("ready", flush=True)
    while True:
        conn, _ = s.accept()
        with conn:
            conn.settimeout(5)
            try:
                if conn.recv(16384):
                    conn.sendall(_old_server_hello())
                    while conn.recv(16384):
                        pass
            except OSError:
                pass


COMMANDS = {"dns": dns, "http": http_get, "udp-send": udp_send}
SERVERS = {"serve-http": serve_http, "serve-silent-udp": serve_silent_udp, "serve-old-tls": serve_old_tls,
           "serve-failing-dns": serve_failing_dns}

if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command in SERVERS:
        SERVERS[command](*args)
    else:
        try:
            print(json.dumps(COMMANDS[command](*args)))
        except OSError as e:
            print(json.dumps({"error": f"{type(e).__name__}: {e}"}))
