#!/usr/bin/env python3
"""The shell completions against the program. For bash and fish: a table of command lines completed
by the shell itself, in a folder of known files. For all three: every context's switches, what each
takes (nothing, a file, one of a few names, or anything) and the tool names, read from the completion
as the shell defines it, match --help and each tool's --help, so a new switch cannot be forgotten.
zsh and fish files also pass their shell's syntax check.

    completion.py BINARY COMPLETION_FOLDER"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

import help_text

FILES = ["chain.pem", "report.json", "saved"]  # saved is a folder
FORMATS = ["html", "json", "md", "terminal"]


def table(expected, tools):
    """(command line, what completing its last word offers) for both shells."""
    main = sorted(expected["main"])
    cert = sorted(expected["tool cert"])
    return [
        ("linkvetter ", ["tool"]),
        ("linkvetter -", main),
        ("linkvetter --fo", ["--format"]),
        ("linkvetter https://example.org/ --re", ["--redact"]),
        ("linkvetter --format ", FORMATS),
        ("linkvetter --format=j", ["--format=json"]),
        ("linkvetter --timeout ", []),
        ("linkvetter --out ", FILES),
        ("linkvetter --from re", ["report.json"]),
        ("linkvetter tool ", sorted(tools)),
        ("linkvetter tool c", ["cert", "csr"]),
        ("linkvetter tool cert --", cert),
        ("linkvetter tool cert --file ch", ["chain.pem"]),
        ("linkvetter tool jwt --format ", ["json", "terminal"]),
        ("linkvetter tool noproxy --a", ["--address-file"]),
        ("linkvetter tool noproxy --address-file ", FILES),
    ]


def run(argv, folder, script=None):
    done = subprocess.run(argv, input=script, capture_output=True, text=True, cwd=folder, timeout=120)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(argv[:2])} ended with {done.returncode}: {done.stderr}")
    return done.stdout


def kinds(switches, formats, paths, values):
    """{switch: kind} the way help_text.kind words it, from a completion's lists."""
    out = {}
    for s in switches:
        if s == "--format":
            out[s] = "format " + " ".join(sorted(formats))
        else:
            out[s] = "path" if s in paths else "value" if s in values else ""
    return out


# bash: the lists as the sourced file defines them, and the completion function driven directly.
BASH_LISTS = r'''
printf 'main %s\n' "${_linkvetter_switches[*]}"
printf 'formats %s\n' "${_linkvetter_formats[*]}"
printf 'tools %s\n' "${_linkvetter_tools[*]}"
printf 'tool_formats %s\n' "${_linkvetter_tool_formats[*]}"
printf 'paths %s\n' "${_linkvetter_path_switches[*]}"
printf 'values %s\n' "${_linkvetter_value_switches[*]}"
for t in "${!_linkvetter_tool_switches[@]}"; do printf 'tool_%s %s\n' "$t" "${_linkvetter_tool_switches[$t]}"; done
'''


def bash(path, folder, cases):
    script = f"source {shlex.quote(path)}\n" + BASH_LISTS
    for line in cases:
        words = line.split(" ")
        script += (f"COMP_WORDS=({' '.join(shlex.quote(w) for w in words)}); COMP_CWORD={len(words) - 1}; "
                   f"COMP_LINE={shlex.quote(line)}; COMP_POINT={len(line)}; _linkvetter; "
                   "printf 'offered'; printf ' %s' \"${COMPREPLY[@]}\"; echo\n")
    out = run(["bash", "--norc", "--noprofile", "-s"], folder, script).splitlines()
    lists = {k: v.split() for k, _, v in (line.partition(" ") for line in out if not line.startswith("offered"))}
    defined = {"main": kinds(lists["main"], lists["formats"], lists["paths"], lists["values"])}
    for name in lists["tools"]:
        defined["tool " + name] = kinds(lists.get("tool_" + name, []), lists["tool_formats"], lists["paths"],
                                        lists["values"])
    offered = [sorted(line.split()[1:]) for line in out if line.startswith("offered")]
    return defined, offered


# fish: the completions fish registered, as `complete -c` prints them, and `complete -C` for each line.
def fish(path, folder, cases):
    script = f"source {shlex.quote(path)}\ncomplete -c linkvetter\n"
    for line in cases:
        script += f"echo '##'; complete -C {shlex.quote(line)}\n"
    out = run(["fish", "--no-config", "-c", script], folder).split("##\n")
    defined = {}
    for line in out[0].splitlines():
        args = shlex.split(line)
        options = dict(zip(args, args[1:]))
        condition = options.get("-n", "")
        if condition == "__linkvetter_choosing_tool":
            defined.setdefault("tool " + options["-a"], {})
        if "-l" not in options and "-s" not in options:
            continue
        switch = "--" + options["-l"] if "-l" in options else "-" + options["-s"]
        context = "main" if condition == "not __linkvetter_tool" else condition.replace("__linkvetter_", "")
        kind = ("path" if "--force-files" in args else
                ("format " + " ".join(sorted(options["-a"].split())) if "-a" in options else "value")
                if "--exclusive" in args else "")
        defined.setdefault(context, {})[switch] = kind
    offered = [sorted(row.split("\t")[0].rstrip("/") for row in block.splitlines()) for block in out[1:]]
    return defined, offered


# zsh: the specs the completion function hands to _arguments and _describe, read with both stubbed.
ZSH_DRIVER = r'''
_arguments() { print -rl -- "$@"; print -- '##' }
_describe() { print -rl -- "${(@P)4}"; print -- '##' }
source %(path)s
words=(linkvetter tool ''); CURRENT=3; _linkvetter
for t in %(tools)s; do words=(linkvetter tool $t --); CURRENT=4; _linkvetter; done
'''
SPEC = re.compile(r"(?:\([^)]*\))?\*?(-[-\w]+)=?(?:\[[^\]]*\])?(?::[^:]*:(.*))?$")


def zsh_specs(specs):
    out = {}
    for spec in specs:
        m = SPEC.match(spec)
        if not m or spec in ("-s",):
            continue
        switch, action = m.group(1), m.group(2)
        if action is None:
            out[switch] = ""
        elif switch == "--format" and action.startswith("("):
            out[switch] = "format " + " ".join(sorted(action.strip("()").split()))
        else:
            out[switch] = "path" if action == "_files" else "value"
    return out


def zsh(path, folder, tools):
    run(["zsh", "-n", path], folder)
    script = ZSH_DRIVER % {"path": shlex.quote(path), "tools": " ".join(tools)}
    blocks = run(["zsh", "-f", "-c", script], folder).split("##\n")
    defined = {"main": zsh_specs(blocks[0].splitlines())}
    names = [entry.split(":")[0] for entry in blocks[1].splitlines()]
    for name, block in zip(tools, blocks[2:]):
        if name in names:
            defined["tool " + name] = zsh_specs(block.splitlines())
    return defined


def differences(shell, defined, expected):
    problems = []
    for context in sorted(expected.keys() - defined.keys()):
        problems.append(f"{shell}: {context.replace('tool ', 'the tool ')} is not completed")
    for context in sorted(defined.keys() - expected.keys()):
        problems.append(f"{shell}: {context} is completed and the program has no such tool")
    for context in sorted(defined.keys() & expected.keys()):
        problems += help_text.mismatches(f"{shell}: {context}", defined[context], expected[context], "completed",
                                         "the completion")
    return problems


def offered_problems(shell, cases, offered):
    return [f"{shell}: completing {line!r} offers {got}, not {want}"
            for (line, want), got in zip(cases, offered) if got != sorted(want)]


def main(binary, folder):
    folder = os.path.abspath(folder)
    expected, tools = help_text.contexts(binary), help_text.tools(binary)
    cases = table(expected, tools)
    lines = [line for line, _ in cases]
    problems = []
    with tempfile.TemporaryDirectory() as work:
        for name in FILES:
            (os.mkdir if name == "saved" else lambda p: open(p, "w").close())(os.path.join(work, name))
        defined, offered = bash(os.path.join(folder, "linkvetter.bash"), work, lines + ["linkvetter --format = "])
        problems += differences("bash", defined, expected)
        problems += offered_problems("bash", cases + [("linkvetter --format = ", FORMATS)], offered)
        fish_file = os.path.join(folder, "linkvetter.fish")
        run(["fish", "--no-execute", fish_file], work)
        defined, offered = fish(fish_file, work, lines)
        problems += differences("fish", defined, expected) + offered_problems("fish", cases, offered)
        problems += differences("zsh", zsh(os.path.join(folder, "_linkvetter"), work, tools), expected)
    return help_text.verdict(
        problems, f"bash, zsh and fish complete every switch and tool of {binary} as its help describes them")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
