"""Cases known to differ between the installed version of a program and the version a rule models.

Each entry names the rule, says which cases it covers, and carries the fact that explains it.
Every disagreement not covered here fails the differential test.
"""
import re


def _blank_separated(lst):
    # an entry followed by blanks and then something other than a comma
    return re.search(r"[^ \t,][ \t]+[^ \t,]", lst.strip(" \t")) is not None


def _empty_prefix(lst):
    return re.search(r"/([ \t,]|$)", lst) is not None


def _ipv6_host(case):
    return case["host"].startswith("[")


KNOWN = [
    ("no_proxy_curl",
     lambda c, r: r == "direct" and _blank_separated(c["list"]),
     "curl 7.88 reads on past an entry followed by a blank and only warns that space-separated "
     "NOPROXY patterns are deprecated; the modelled 8.23 stops reading the list there"),
    ("no_proxy_curl",
     lambda c, r: r == "direct" and _empty_prefix(c["list"]),
     "curl 7.88 reads the prefix length with atoi, so an address followed by a bare \"/\" is an exact "
     "match; the modelled 8.23 takes only digits after the \"/\" and otherwise no address entry"),
    ("no_proxy_curl",
     lambda c, r: r == "proxy" and _ipv6_host(c) and "/" in c["list"],
     "curl 7.88 is handed an IPv6 host without its brackets and so compares it as a name, where no "
     "address prefix can match; the modelled 8.23 compares IPv6 hosts as addresses"),
]


def explain(rule, case, runtime_answer):
    for r, covers, fact in KNOWN:
        if r == rule and covers(case, runtime_answer):
            return fact
    return None
