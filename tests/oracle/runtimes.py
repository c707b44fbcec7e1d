"""Each runtime asked the real way: its own reading of an exception list, on this machine.

Every function takes a list of cases and returns one answer per case: "direct", "proxy" or
"declined <reason>" (the runtime refused the question itself). Nothing here leaves loopback: curl
is pointed at a listener of ours for both the proxy and every direct connection.
"""
import concurrent.futures
import http.server
import json
import os
import shutil
import socketserver
import subprocess
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROXY_VARS = ("http_proxy", "https_proxy", "all_proxy", "no_proxy")


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items() if k.lower() not in PROXY_VARS}
    env.update(extra)
    return env


def hexed(text):
    return "x" + text.encode("utf-8").hex()


def url_of(case):
    host = case["host"]
    return case["scheme"] + "://" + host + (":" + case["port"] if case["port"] else "") + "/"


def lines_of(proc_args, text, env, deadline):
    out = subprocess.run(proc_args, input=text, capture_output=True, text=True, env=env, timeout=deadline, check=True)
    return out.stdout.splitlines()


def python(interpreter, reading):
    def ask(cases):
        text = "".join(json.dumps(c) + "\n" for c in cases)
        args = [interpreter, os.path.join(HERE, "pyproxy.py"), reading]
        return lines_of(args, text, clean_env(), 300)
    return ask


def go(build_dir):
    """Builds the probe with the machine's Go, offline, then runs it once per list (the standard
    library reads the environment once per process)."""
    binary = os.path.join(build_dir, "goproxy")
    env = clean_env(GOFLAGS="-mod=mod", GOPROXY="off", GO111MODULE="off", GOCACHE=os.path.join(build_dir, "gocache"),
                    GOPATH=os.path.join(build_dir, "gopath"))
    subprocess.run([shutil.which("go"), "build", "-o", binary, os.path.join(HERE, "goproxy.go")], env=env,
                   check=True, timeout=300)

    def ask(cases):
        answers = {}
        by_list = {}
        for i, c in enumerate(cases):
            by_list.setdefault(c["list"], []).append(i)
        for lst, idx in by_list.items():
            run_env = clean_env(HTTP_PROXY="http://127.0.0.1:9", HTTPS_PROXY="http://127.0.0.1:9", NO_PROXY=lst)
            out = lines_of([binary], "".join(url_of(cases[i]) + "\n" for i in idx), run_env, 60)
            for i, line in zip(idx, out):
                answers[i] = line
        return [answers[i] for i in range(len(cases))]
    return ask


def java(build_dir):
    def ask(cases):
        text = "".join(" ".join(hexed(c[k]) for k in ("list", "scheme", "host", "port")) + "\n" for c in cases)
        args = [shutil.which("java"), "-Xshare:auto", os.path.join(HERE, "ProxyProbe.java")]
        return lines_of(args, text, clean_env(), 300)
    return ask


class _Answer(http.server.BaseHTTPRequestHandler):
    """One listener stands for both the proxy and every server (curl reaches it for every host
    through --connect-to). A direct request is answered 200; a proxy is asked with CONNECT through
    that redirection, and is refused with 403 so that nothing is tunnelled."""

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_CONNECT(self):
        self.send_response(403)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


class _Listener(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def _curl_answer(line):
    connect, code = (line.split() + ["", ""])[:2]
    if connect == "403":
        return "proxy"
    if code == "200" and connect == "000":
        return "direct"
    return "declined curl answered %r" % line


def curl():
    """One curl process per list (curl reads NO_PROXY once), every target a transfer of its own."""
    def ask(cases):
        server = _Listener(("127.0.0.1", 0), _Answer)
        port = server.server_address[1]
        threading.Thread(target=server.serve_forever, daemon=True).start()
        answers = {}
        by_list = {}
        for i, c in enumerate(cases):
            by_list.setdefault(c["list"], []).append(i)
        try:
            for lst, idx in by_list.items():
                env = clean_env(http_proxy="http://127.0.0.1:%d" % port, NO_PROXY=lst)
                args = [shutil.which("curl"), "-s", "--max-time", "5", "--connect-to", "::127.0.0.1:%d" % port,
                        "-w", "%{http_connect} %{http_code}\\n"]
                for i in idx:
                    args += ["-o", "/dev/null", url_of(cases[i])]
                out = subprocess.run(args, capture_output=True, text=True, env=env, timeout=120)
                for i, line in zip(idx, out.stdout.splitlines()):
                    answers[i] = _curl_answer(line)
        finally:
            server.shutdown()
            server.server_close()
        return [answers.get(i, "declined no answer from curl") for i in range(len(cases))]
    return ask


NODE_VERSIONS = {
    # rule: (version of the modelled line, how the script asks)
    "no_proxy_node_http": ("22.24.0", "http"),
    "no_proxy_node_http_24_16": ("24.24.0", "http"),
    "no_proxy_node_fetch": ("22.24.0", "fetch"),
    "no_proxy_node_fetch_24_14_1": ("24.24.0", "fetch"),
    "no_proxy_node_fetch_26_8": ("26.8.1", "fetch"),
    "no_proxy_node_fetch_26_8_2": ("26.10.0", "fetch"),
    "no_proxy_node_fetch_26_11": ("26.15.0", "fetch"),
}


def node_binary(version):
    """Where the bootstrap put that Node.js (scripts/oracle-node.sh), or None."""
    cache = os.environ.get("LV_ORACLE_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache"), "linkvetter-oracle")
    path = os.path.join(cache, "node-" + version, "bin", "node")
    return path if os.access(path, os.X_OK) else None


def node(binary, how, workers=4):
    """A few Node.js processes, each in a network namespace of its own that has only loopback, each
    answering a share of the lists (whole lists, in corpus order); each starts with its first list in
    NO_PROXY and reads the later ones as nodeproxy.js says."""
    inside = 'ip link set lo up && exec "$@"'

    def share(lists, by_list, cases):
        env = clean_env(NODE_USE_ENV_PROXY="1", HTTP_PROXY="http://127.0.0.1:3128",
                        HTTPS_PROXY="http://127.0.0.1:3128", NO_PROXY=lists[0])
        args = ["unshare", "--net", "sh", "-c", inside, "sh", binary, os.path.join(HERE, "nodeproxy.js"), how]
        text = "".join(json.dumps({"list": lst, "url": url_of(cases[i])}) + "\n" for lst in lists for i in by_list[lst])
        return lines_of(args, text, env, 300)

    def ask(cases):
        by_list = {}
        for i, c in enumerate(cases):
            by_list.setdefault(c["list"], []).append(i)
        lists = list(by_list)
        shares = [lists[k::workers] for k in range(workers) if lists[k::workers]]
        answers = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(shares)) as pool:
            futures = {pool.submit(share, s, by_list, cases): s for s in shares}
            for future, s in futures.items():
                for i, line in zip((i for lst in s for i in by_list[lst]), future.result(timeout=600)):
                    answers[i] = line
        return [answers.get(i, "declined no answer from node") for i in range(len(cases))]
    return ask


def model(decide_binary, rule):
    def ask(cases):
        text = "".join(rule + " " + " ".join(hexed(c[k]) for k in ("list", "scheme", "host", "port")) + "\n"
                       for c in cases)
        return lines_of([decide_binary], text, clean_env(), 120)
    return ask
