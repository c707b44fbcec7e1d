"""What the program's own help says: its switches, what each takes, its tools and its exit codes.
The man page and completion checks compare their files with this reading."""
import functools
import re
import subprocess

# The sections of --help that hold no switch rows.
NOT_SWITCHES = {"USAGE", "EXIT CODES", "ENVIRONMENT", "LICENSE"}
ROW = re.compile(r"^  (-[-\w]+(?:, -[-\w]+)*)(?: (\S+))?\s{2,}(\S.*)$")


@functools.cache
def run(binary, *args):
    done = subprocess.run([binary, *args], capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise RuntimeError(f"{binary} {' '.join(args)} ended with {done.returncode}: {done.stderr}")
    return done.stdout


def sections(text):
    """{title: [lines]} for the upper-case headings of a help page."""
    out, title = {}, ""
    for line in text.splitlines():
        if line and not line.startswith(" ") and line.upper() == line:
            title = line.strip()
            out[title] = []
        elif title:
            out[title].append(line)
    return out


def switch_rows(lines):
    """{spelling: (argument without <>, summary)} for the switch rows among lines."""
    rows = {}
    for line in lines:
        m = ROW.match(line)
        if not m:
            continue
        argument = (m.group(2) or "").strip("<>")
        for spelling in m.group(1).split(", "):
            rows[spelling] = (argument, m.group(3))
    return rows


def main_switches(binary):
    rows = {}
    for title, lines in sections(run(binary, "--help")).items():
        if title not in NOT_SWITCHES:
            rows.update(switch_rows(lines))
    return rows


def tools(binary):
    names = []
    for title, lines in sections(run(binary, "tool")).items():
        if title != "USAGE":
            names += [m.group(1) for m in map(re.compile(r"^  (\w+)\s{2,}\S").match, lines) if m]
    return names


def tool_switches(binary, name):
    return switch_rows(sections(run(binary, "tool", name, "--help"))["OPTIONS"])


def exit_codes(binary):
    lines = sections(run(binary, "--help"))["EXIT CODES"]
    return {int(m.group(1)): m.group(2) for m in map(re.compile(r"^\s+(\d+)\s+([A-Z]+)\s").match, lines) if m}


def version(binary):
    return run(binary, "--version").splitlines()[0].split(": ", 1)[1]


def kind(switch, argument, summary):
    """What a switch takes, in the words the completion checks use: "" nothing, "path" a file,
    "format <values>" one of a few names, "value" anything else."""
    if not argument:
        return ""
    if switch == "--format":
        values = argument.split("|") if "|" in argument else re.findall(r"(\w+)(?: \(the default\))?(?: or|$)", summary)
        return "format " + " ".join(sorted(values))
    return "path" if argument in ("path", "file") else "value"


def contexts(binary):
    """{"main" or "tool <name>": {switch: kind}} for the whole command line."""
    out = {"main": {s: kind(s, a, w) for s, (a, w) in main_switches(binary).items()}}
    for name in tools(binary):
        out["tool " + name] = {s: kind(s, a, w) for s, (a, w) in tool_switches(binary, name).items()}
    return out


def mismatches(where, described, helped, shown, by):
    """What --help and a file disagree on, switch by switch: helped and described map each switch to
    what it takes; shown says where a described switch is ("in the man page"), by names the file."""
    problems = [f"{where}: {s} is in --help and not {shown}" for s in sorted(helped.keys() - described.keys())]
    problems += [f"{where}: {s} is {shown} and not in --help" for s in sorted(described.keys() - helped.keys())]
    for s in sorted(described.keys() & helped.keys()):
        if described[s] != helped[s]:
            problems.append(f"{where}: {s} takes {helped[s] or 'nothing'!r} by --help and "
                            f"{described[s] or 'nothing'!r} by {by}")
    return problems


def verdict(problems, success):
    """Prints every problem, or the success sentence when there is none; the exit status to end with."""
    print("\n".join(problems) if problems else success)
    return 1 if problems else 0
