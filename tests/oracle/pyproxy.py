"""Asks the machine's Python (urllib) or requests about each question on standard input.

Input lines are JSON objects {"list", "scheme", "host", "port"}; output lines "direct", "proxy" or
"declined <reason>". The first argument names the reading: "urllib" or "requests".
"""
import json
import sys
import urllib.request


def host_text(host, port):
    text = host if ":" not in host or host.startswith("[") else "[" + host + "]"
    return text + (":" + port if port else "")


def ask_urllib(q):
    # urllib hands the request's host, port included, to proxy_bypass.
    return urllib.request.proxy_bypass_environment(host_text(q["host"], q["port"]), {"no": q["list"]})


def ask_requests(q):
    import requests.utils
    url = q["scheme"] + "://" + host_text(q["host"], q["port"]) + "/"
    return requests.utils.should_bypass_proxies(url, no_proxy=q["list"])


def main():
    ask = ask_urllib if sys.argv[1] == "urllib" else ask_requests
    for line in sys.stdin:
        try:
            print("direct" if ask(json.loads(line)) else "proxy")
        except Exception as e:  # the runtime refused the question itself
            print("declined", type(e).__name__)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
