"""Every JSON report a lab run writes is read back with --from: written as JSON again it must be the
same bytes, and as a terminal page it must carry what the report holds. (Markdown and HTML from a
saved report are the unit tests' part; two runs per report keep each scenario within its time.)"""

import os
import re
import subprocess

MARKS = {"FAIL": "x", "WARN": "!", "UNKNOWN": "?", "PASS": "+"}
EXIT_NAMES = {0: "OK", 4: "DIAGNOSIS", 5: "INCONCLUSIVE"}
CLOSING = "This report contains internal names and paths. Read it before pasting it anywhere."


def _rewrite(binary, env, args, stdin=None):
    done = subprocess.run([binary, *args], input=stdin, capture_output=True, timeout=30, env=env)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def _page_problems(page, report):
    lines = page.splitlines()
    tool, run, verdict = report["tool"], report["run"], report["verdict"]
    problems = []
    if not lines or lines[0] != f"{tool['name']} {tool['version']}   {run['target']}":
        problems.append(f"the page's heading is {lines[:1]!r}")
    exit_line = f"exit {verdict['exit_code']} {EXIT_NAMES.get(verdict['exit_code'], '')}"
    if exit_line not in lines:
        problems.append(f"the page lacks {exit_line!r}")
    for layer in report["layers"]:
        row = rf"^  {re.escape(MARKS[layer['status']])} {layer['status']} *  {layer['id']}  {re.escape(layer['name'])}\b"
        if not any(re.match(row, l) for l in lines):
            problems.append(f"the page has no row for {layer['id']} {layer['status']}")
        for finding in layer["findings"] or []:
            first = (finding["summary"].split() or [""])[0]
            if first and first not in page:
                problems.append(f"the page lacks the summary {finding['summary']!r}")
    if not lines or lines[-1] != CLOSING:
        problems.append("the page does not end with the closing warning")
    return problems


def problems(binary, env, report_text, report, workdir, index):
    """What reading the run's report back breaks; empty when every form agrees with it."""
    saved = os.path.join(workdir, f"saved-{index}.json")
    with open(saved, "w") as f:
        f.write(report_text)
    found = []
    for args, stdin, check in (
        (["--from", saved, "--json"], None, lambda out: [] if out == report_text else ["the JSON written again differs"]),
        (["--from", "-"], report_text.encode(), lambda out: _page_problems(out, report)),
    ):
        rc, out, err = _rewrite(binary, env, args, stdin)
        what = " ".join(a if a != saved else "<saved>" for a in args)
        if rc != 0 or err:
            found.append(f"{what} exited {rc}: {err.strip()[:500]}")
            continue
        found += [f"{what}: {p}" for p in check(out)]
    return found
