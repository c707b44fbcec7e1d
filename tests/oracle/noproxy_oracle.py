#!/usr/bin/env python3
"""Differential test: one rule's reading of exception lists against the program it models.

Runs the generated corpus through the real program on this machine and through the model, and
fails on any disagreement that is not a known difference between the installed and the modelled
version. Prints the agreement figures.

Usage: noproxy_oracle.py --rule RULE --decide PATH --work DIR
"""
import argparse
import os
import shutil
import subprocess
import sys

import corpus
import known
import runtimes

SKIP = 77


def requests_at_least(interpreter, wanted):
    probe = "import requests; print(requests.__version__)"
    try:
        out = subprocess.run([interpreter, "-c", probe], capture_output=True, text=True, timeout=60)
    except OSError:
        return False
    if out.returncode != 0:
        return False
    parts = tuple(int(p) for p in out.stdout.strip().split(".")[:2] if p.isdigit())
    return parts >= wanted


def newer_requests_python():
    """A python3 on the search path whose requests is 2.34 or later, or None."""
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        candidate = os.path.join(folder, "python3")
        if os.access(candidate, os.X_OK) and requests_at_least(candidate, (2, 34)):
            return candidate
    return None


def runtime_for(rule, work):
    """The program that answers for rule, and the cases it can be asked; None when it is absent."""
    http_only = [t for t in corpus.TARGETS if t[0] == "http"]
    if rule == "no_proxy_python":
        return runtimes.python("/usr/bin/python3", "urllib"), corpus.cases()
    if rule == "no_proxy_requests":
        if not requests_at_least("/usr/bin/python3", (2, 0)):
            return None, "Debian's python3-requests is not installed"
        return runtimes.python("/usr/bin/python3", "requests"), corpus.cases()
    if rule == "no_proxy_requests_2_34":
        interpreter = newer_requests_python()
        if not interpreter:
            return None, "no python3 on the search path has requests 2.34 or later"
        return runtimes.python(interpreter, "requests"), corpus.cases()
    if rule == "no_proxy_curl":
        # curl's URL parser rewrites the short numeric IPv4 forms to dotted quads before it reads
        # NO_PROXY, so such a target is the dotted quad one for curl; those are in the corpus.
        # It also looks an international name up in its ASCII form, which is the form the proxy
        # layer hands the rules; the ASCII spelling of that name is among the targets.
        targets = [t for t in http_only if t[1] != "127.1" and t[1].isascii()]
        return runtimes.curl(), corpus.cases(targets)
    if rule == "no_proxy_go":
        if not shutil.which("go"):
            return None, "the go command is not installed"
        return runtimes.go(work), corpus.cases()
    if rule == "non_proxy_hosts":
        if not shutil.which("java"):
            return None, "the java command is not installed"
        return runtimes.java(work), corpus.cases()
    return None, "no program on this machine answers for " + rule


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rule", required=True)
    parser.add_argument("--decide", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    ask, cases = runtime_for(args.rule, args.work)
    if ask is None:
        # Only the newer requests is optional; every other program is installed by the bootstrap.
        print("%s: not run: %s" % (args.rule, cases))
        return SKIP if args.rule == "no_proxy_requests_2_34" else 1
    real = ask(cases)
    modelled = runtimes.model(args.decide, args.rule)(cases)
    if len(real) != len(cases) or len(modelled) != len(cases):
        print("%s: answers missing (%d real, %d modelled, %d cases)" % (args.rule, len(real), len(modelled), len(cases)))
        return 1

    agree = declined = 0
    explained, unexplained = [], []
    for case, r, m in zip(cases, real, modelled):
        if r.startswith("declined") or m.startswith("declined"):
            declined += 1
            continue
        if r == m:
            agree += 1
            continue
        fact = known.explain(args.rule, case, r)
        (explained if fact else unexplained).append((case, r, m, fact))

    compared = agree + len(explained) + len(unexplained)
    print("%s: %d cases, %d compared, %d agree, %d known version differences, %d unexplained, %d declined" %
          (args.rule, len(cases), compared, agree, len(explained), len(unexplained), declined))
    for case, r, m, fact in explained:
        print("  known: %r -> %s (runtime %s, model %s): %s" % (case["list"], runtimes.url_of(case), r, m, fact))
    for case, r, m, _ in unexplained:
        print("  DISAGREE: %r -> %s (runtime %s, model %s)" % (case["list"], runtimes.url_of(case), r, m))
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
