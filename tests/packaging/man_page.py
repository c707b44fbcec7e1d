#!/usr/bin/env python3
"""The man page against the program: every switch of --help and of each tool's --help is documented
with the argument it takes, and nothing else is; every tool and exit code is there; the version is the
program's; the variables the context layer reads are all listed; and man renders the page without a
warning.

    man_page.py BINARY PAGE VARIABLES_SOURCE"""
import os
import re
import subprocess
import sys

import help_text

# Macros whose arguments alternate between two fonts and are written without spaces between them.
ALTERNATING = {"BI", "BR", "IB", "IR", "RB", "RI"}
MAN = ("in the man page", "the man page")


def plain(text):
    """Roff text with its font changes and escapes taken out."""
    text = re.sub(r"\\f[BIRP]", "", text)
    return text.replace("\\-", "-").replace("\\e", "\\").replace("\\(em", "-")


def arguments(rest):
    """A macro's arguments: words, or text in double quotes, where "" stands for one quote."""
    return [q.replace('""', '"') if q else w for q, w in re.findall(r'"((?:[^"]|"")*)"|(\S+)', rest)]


def line_text(line):
    if not line.startswith("."):
        return plain(line)
    macro, _, rest = line[1:].partition(" ")
    return plain(("" if macro in ALTERNATING else " ").join(arguments(rest)))


def tagged(page):
    """[(section, subsection, tag)] for every .TP paragraph's tag line."""
    out, section, subsection = [], "", ""
    lines = page.splitlines()
    for i, line in enumerate(lines):
        if line.startswith(".SH "):
            section, subsection = line_text(line[4:]).strip('"'), ""
        elif line.startswith(".SS "):
            subsection = line_text(line[4:])
        elif line == ".TP":
            out.append((section, subsection, line_text(lines[i + 1])))
    return out


def switches(tags):
    """{switch: argument} from tags such as "--format terminal|json" or "--help, -h"."""
    out = {}
    for tag in tags:
        for spelling in tag.split(", "):
            switch, _, argument = spelling.partition(" ")
            out[switch] = argument
    return out


def switch_problems(binary, tags):
    options = [t for s, _, t in tags if s == "OPTIONS"]
    helped = {s: a for s, (a, _) in help_text.main_switches(binary).items()}
    problems = help_text.mismatches("OPTIONS", switches(options), helped, *MAN)
    shared = [t for s, sub, t in tags if s == "TOOLS" and not sub]
    documented_tools = {sub for s, sub, _ in tags if s == "TOOLS" and sub}
    names = help_text.tools(binary)
    for name in sorted(set(names) ^ documented_tools):
        problems.append(f"TOOLS: {name} is a tool in the man page only" if name in documented_tools else
                        f"TOOLS: {name} is listed by linkvetter tool and not in the man page")
    for name in names:
        own = [t for s, sub, t in tags if s == "TOOLS" and sub == name]
        helped = {s: a for s, (a, _) in help_text.tool_switches(binary, name).items()}
        problems += help_text.mismatches(f"TOOLS {name}", switches(shared + own), helped, *MAN)
    return problems


def section(page, title):
    return page.split(f"\n.SH {title}\n")[1].split("\n.SH ")[0]


def other_problems(binary, page, variables_source):
    problems = []
    documented = {int(code): line_text(what).split(":")[0]
                  for code, what in re.findall(r"^\.TP\n\.B (\d+)\n(.*)$", section(page, 'EXIT STATUS'), re.M)}
    if documented != help_text.exit_codes(binary):
        problems.append(f"EXIT STATUS lists {documented}, and --help {help_text.exit_codes(binary)}")
    th = arguments(next(line for line in page.splitlines() if line.startswith(".TH ")))
    if th[4] != f"linkvetter {help_text.version(binary)}":
        problems.append(f"the page is of {th[4]!r}, and the program says it is {help_text.version(binary)}")
    named = {w for line in re.findall(r"^\.BR? (.*)$", section(page, "ENVIRONMENT"), re.M) for w in arguments(line)}
    listed = re.search(r"kVariables\{(.*?)\};", open(variables_source, encoding="utf-8").read(), re.S).group(1)
    for variable in sorted(set(re.findall(r'"(\w+)"', listed)) | {"NO_COLOR"}):
        if variable not in named:
            problems.append(f"ENVIRONMENT does not name {variable}, which the context layer reads")
    return problems


def warnings(path):
    """What man says while rendering the page the way lintian checks it."""
    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    done = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path], env=env,
                          capture_output=True, text=True, timeout=60)
    said = done.stderr.strip()
    return [f"man: {said or 'ended with ' + str(done.returncode)}"] if said or done.returncode else []


def main(binary, path, variables_source):
    page = open(path, encoding="utf-8").read()
    tags = tagged(page)
    problems = switch_problems(binary, tags) + other_problems(binary, page, variables_source)
    problems += warnings(path)
    return help_text.verdict(
        problems, f"{path} documents every switch, tool, exit code and variable, and renders cleanly")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
