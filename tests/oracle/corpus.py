"""The exception lists and targets the differential tests put to each runtime.

Lists are built from entry forms joined with the separators the readings disagree about; targets
cover names, case, trailing dots, ports, loopback, IPv4 in its lenient forms and IPv6.
"""
import itertools

ENTRIES = [
    "example.com", ".example.com", "*.example.com", "EXAMPLE.COM", "example.com.", "ample.com",
    "example.com:8080", "example.com:80", "*example.com", "exa*.com", ".", "*.", ".com", "com",
    "sub.example.com", "Example.Com:8080", "localhost", "127.0.0.1", "127.1", "127.0.0.0/8",
    "10.0.0.0/8", "10.1.2.3", "10.1.2.3:8080", "10.1.0.0/16", "10.1.2.3/32", "10.0.0.0/33",
    "0x0a.1.2.3", "012.1.2.3", "10.1.2.3/ 8", "::1", "[::1]", "[::1]:8080", "2001:db8::/32",
    "[2001:db8::1]", "2001:db8::1", "::ffff:10.1.2.3", "::ffff:10.0.0.0/104", "bücher.example",
    "xn--bcher-kva.example", "intranet", "*", " * ", "2.3", ".2.3", "1.2.3", "[::1]:80",
    "10.1.2.3:80", "*.com", "example.*", "*ample.com*", "127.*", "[::0]", "0.0.0.0",
]

# Whole lists whose shape matters: separators, spaces, empties, stars among names.
SHAPED = [
    "", "*", " ", ",", "foo.test,example.com", "foo.test, example.com", "foo.test example.com",
    "foo.test,,example.com", ",example.com,", "foo.test , example.com", "  example.com  ",
    "example.com,*", "foo.test,*", "example.com\tfoo.test", "foo.test;example.com",
    "foo.test|example.com", "example.com|10.0.0.0/8", "foo.test, ,10.1.2.3", "intranet,.example.com",
    "example.com foo.test,sub.example.com", "foo.test,   localhost",
]

# (scheme, host, port); the host as written in the URL, an IPv6 literal in brackets.
TARGETS = [
    ("http", "example.com", ""), ("http", "www.example.com", ""), ("http", "EXAMPLE.COM", ""),
    ("http", "example.com.", ""), ("http", "notexample.com", ""), ("http", "example.com", "8080"),
    ("http", "example.com", "80"), ("http", "example.org", ""), ("https", "www.example.com", ""),
    ("https", "example.com", "8080"), ("http", "sub.example.com", ""), ("http", "a.sub.example.com", ""),
    ("http", "localhost", ""), ("http", "LOCALHOST", ""), ("http", "localhost.", ""),
    ("http", "127.0.0.1", ""), ("http", "127.0.0.2", ""), ("http", "127.1", ""), ("http", "10.1.2.3", ""),
    ("http", "10.1.2.3", "8080"), ("http", "10.2.3.4", ""), ("http", "11.1.2.3", ""), ("http", "[::1]", ""),
    ("http", "[2001:db8::1]", ""), ("http", "[2001:db8::1]", "8080"), ("http", "[2001:db9::1]", ""),
    ("http", "intranet", ""), ("http", "foo.test", ""), ("http", "com", ""),
    ("http", "bücher.example", ""), ("http", "xn--bcher-kva.example", ""),
]


def lists():
    out = list(SHAPED)
    out += ENTRIES
    for a, b in itertools.combinations(["example.com", "10.0.0.0/8", "[::1]", ".sub.example.com"], 2):
        out.append(a + "," + b)
    seen, unique = set(), []
    for item in out:
        if item not in seen:
            seen.add(item)
            unique.append(item)
    return unique


def cases(targets=TARGETS):
    """Every list paired with every target, as dicts the runtimes and the model both read."""
    return [
        {"list": lst, "scheme": s, "host": h, "port": p}
        for lst in lists()
        for (s, h, p) in targets
    ]
