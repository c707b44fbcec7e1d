"""Assertions on one run of the binary. Each check is a small declaration called with the run's
outcome; it returns the problems it found (an empty list when the run satisfies it)."""

import base64
import re
from dataclasses import dataclass, field

import schema

ANY = object()
STATUS_ORDER = ["PASS", "UNKNOWN", "WARN", "FAIL"]  # worst last
NOT_BUILT_DETAIL = "not implemented"


@dataclass
class Outcome:
    rc: int
    stdout: str
    stderr: str
    report: dict | None = None  # the JSON report, when the run wrote one
    report_text: str = ""
    files: dict = field(default_factory=dict)  # name -> content of the lab's output folder after the run
    contacts: list | None = None  # (proto, address, port) the run sent to, when captured
    streams: dict | None = None  # flow -> the bytes it carried, when captured (capture.streams)
    capture_whole: bool = False
    out_dir: str = ""
    elapsed: float = 0.0  # seconds from launch to exit, as the harness saw it
    env: dict = field(default_factory=dict)  # the environment the binary ran with
    live: object = None  # the built world the run happened in

    def everything(self):
        return "\n".join([self.stdout, self.stderr, self.report_text, *self.files.values()])


def _get(obj, dotted):
    for part in dotted.split("."):
        if not isinstance(obj, dict) or part not in obj:
            return ANY
        obj = obj[part]
    return obj


def _layer(o, layer_id):
    for layer in (o.report or {}).get("layers") or []:
        if layer.get("id") == layer_id:
            return layer
    return None


def _differs(label, want, got):
    return [] if want is ANY or want == got else [f"{label} is {got!r}, expected {want!r}"]


@dataclass
class Exit:
    code: int

    def __call__(self, o):
        return _differs("exit code", self.code, o.rc)


@dataclass
class Layer:
    id: str
    status: str
    reason: object = ANY  # None when the layer writes null
    detail: object = ANY
    findings: object = ANY  # how many; None when the layer writes null

    def __call__(self, o):
        layer = _layer(o, self.id)
        if layer is None:
            return [f"the report has no layer {self.id}"]
        count = None if layer.get("findings") is None else len(layer["findings"])
        return (_differs(f"{self.id} status", self.status, layer.get("status")) +
                _differs(f"{self.id} reason", self.reason, layer.get("reason")) +
                _differs(f"{self.id} detail", self.detail, layer.get("detail")) +
                _differs(f"{self.id} finding count", self.findings, count))


def NotBuilt(*ids):
    """Layers this build does not have yet, which must say so rather than pass."""
    return [Layer(i, "UNKNOWN", "probe_error", NOT_BUILT_DETAIL, None) for i in ids]


@dataclass
class Verdict:
    status: str
    layer: object = None
    sentence: object = ANY

    def __call__(self, o):
        v = (o.report or {}).get("verdict") or {}
        return (_differs("verdict status", self.status, v.get("status")) +
                _differs("verdict layer", self.layer, v.get("layer")) +
                _differs("verdict sentence", self.sentence, v.get("sentence")))


@dataclass
class Finding:
    """Exactly one finding of the layer matches `where`, and it holds `has` (dotted paths)."""

    layer: str
    kind: str
    where: dict
    has: dict

    def __call__(self, o):
        layer = _layer(o, self.layer) or {}
        found = [f for f in layer.get("findings") or []
                 if f.get("kind") == self.kind and all(_get(f, k) == v for k, v in self.where.items())]
        if len(found) != 1:
            return [f"{self.layer} has {len(found)} {self.kind} findings with {self.where}, expected one"]
        return [p for k, v in self.has.items() for p in _differs(f"{self.where} {k}", v, _get(found[0], k))]


@dataclass
class Note:
    kind: str
    field: str
    present: bool = True
    detail: object = ANY

    def __call__(self, o):
        notes = [n for n in (o.report or {}).get("notes") or []
                 if n.get("kind") == self.kind and n.get("field") == self.field]
        if bool(notes) != self.present:
            return [f"note {self.kind} on {self.field} present is {bool(notes)}"]
        return [p for n in notes for p in _differs(f"note {self.kind} detail", self.detail, n.get("detail"))]


@dataclass
class Took:
    """The layer kept to its budget: its findings' durations, summed when its attempts run one after
    another (or each, when they run side by side), are at most at_most_ms."""

    layer: str
    at_most_ms: int
    summed: bool = True

    def __call__(self, o):
        times = [next(b["duration_ms"] for b in f.values() if isinstance(b, dict) and "duration_ms" in b)
                 for f in (_layer(o, self.layer) or {}).get("findings") or []]
        if not times:
            return [f"{self.layer} has no finding with a duration"]
        took = sum(times) if self.summed else max(times)
        return [] if took <= self.at_most_ms else [f"{self.layer} took {took} ms, beyond {self.at_most_ms} ms"]


@dataclass
class Ends:
    """The process ended within this many seconds of its launch (a run that ignored its budget or an
    interrupt would not)."""

    within: float

    def __call__(self, o):
        return [] if o.elapsed <= self.within else [f"the run took {o.elapsed:.1f}s, beyond {self.within}s"]


@dataclass
class Field:
    path: str  # dotted, from the root of the report
    value: object

    def __call__(self, o):
        return _differs(self.path, self.value, _get(o.report or {}, self.path))


@dataclass
class Hidden:
    """None of the words appears, in any letter case, in anything the run wrote."""

    words: tuple

    def __call__(self, o):
        text = o.everything().lower()
        return [f"{w!r} appears in the run's output" for w in self.words if w.lower() in text]


@dataclass
class Page:
    """The terminal page: escape sequences only with colour, marks beyond ASCII only with Unicode."""

    colour: bool
    unicode: bool
    contains: tuple = ()
    file: str = ""  # a page written with --out into the lab folder, instead of standard output

    def __call__(self, o):
        page, problems = (o.files.get(self.file, "") if self.file else o.stdout), []
        escaped, marked = "\x1b" in page, "\u2714" in page
        if escaped != self.colour:
            problems.append(f"escape sequences present is {escaped}, expected {self.colour}")
        if marked != self.unicode:
            problems.append(f"the Unicode PASS mark present is {marked}, expected {self.unicode}")
        if not self.unicode and not page.isascii():
            problems.append("the page holds characters beyond ASCII without Unicode marks")
        plain = re.sub(r"\x1b\[[0-9;]*m", "", page)
        return problems + [f"the page lacks {c!r}" for c in self.contains if c not in plain]


@dataclass
class FileHas:
    """A file the run wrote into the lab folder begins with `starts` and holds every text of `contains`."""

    name: str
    starts: str
    contains: tuple = ()

    def __call__(self, o):
        body = o.files.get(self.name, "")
        problems = [] if body.startswith(self.starts) else [f"{self.name} begins {body[:80]!r}"]
        return problems + [f"{self.name} lacks {c!r}" for c in self.contains if c not in body]


@dataclass
class Streams:
    """What went to standard output and standard error, beyond the report itself."""

    stdout_empty: object = ANY
    stderr_empty: object = ANY
    one_json_document: bool = False  # standard output is the JSON report alone, ending in one line feed
    stderr: object = ANY  # standard error, whole

    def __call__(self, o):
        problems = (_differs("standard output empty", self.stdout_empty, o.stdout == "") +
                    _differs("standard error empty", self.stderr_empty, o.stderr == "") +
                    _differs("standard error", self.stderr, o.stderr))
        if self.one_json_document and not (o.stdout.startswith("{\n") and o.stdout.endswith("\n}\n")
                                           and "\x1b" not in o.stdout):
            problems.append("standard output is not one plain JSON document ending in a line feed")
        return problems


@dataclass
class ReportFile:
    """--out wrote the one named file into the lab folder, said so on standard error, left no temporary file."""

    name: str

    def __call__(self, o):
        problems = [] if list(o.files) == [self.name] else [f"the output folder holds {sorted(o.files)}"]
        body = o.files.get(self.name, "")
        said = f"linkvetter: report written to {o.out_dir}/{self.name}, {len(body.encode())} bytes\n"
        return problems + _differs("standard error", said, o.stderr)


@dataclass
class Contacted:
    """The run sent packets only to these places (proto, address, port); needs a capture."""

    allowed: tuple

    def __call__(self, o):
        if o.contacts is None:
            return ["this check needs world.capture"]
        if not o.capture_whole:
            return ["the capture missed a canary, so it did not see the whole run"]
        stray = [c for c in o.contacts if c not in set(self.allowed)]
        return [f"the run contacted {c}, which is none of {list(self.allowed)}" for c in stray]


def _base64_forms(secret):
    """The runs of base64 text that encode the secret whatever its offset in the encoded whole: for
    each of the three alignments, the groups of four characters made of its bytes alone."""
    forms = []
    for pad in range(3):
        encoded = base64.b64encode(b"\0" * pad + secret)
        first, last = (4 if pad else 0), 4 * ((pad + len(secret)) // 3)
        forms.append(encoded[first:last])
    return [f for f in forms if len(f) >= 4]


@dataclass
class Unsent:
    """Nothing the capture saw carried a credential: no Authorization header, and the password in no
    form (as written, percent-encoded, base64 at any offset, or in a Basic credential with the user).
    `seen` must appear, so the capture is known to have held the request itself."""

    user: str
    password: str
    seen: bytes

    def forms(self):
        secret = self.password.encode()
        plain = [b"authorization:", secret.lower(), "".join(f"%{c:02x}" for c in secret).encode()]
        exact = _base64_forms(secret) + [base64.b64encode(f"{self.user}:{self.password}".encode())]
        return plain, exact

    def __call__(self, o):
        if o.streams is None:
            return ["this check needs world.capture"]
        if not o.capture_whole:
            return ["the capture missed a canary, so it did not see the whole run"]
        sent = list(o.streams.values())
        problems = [] if any(self.seen in b for b in sent) else [f"no flow carried {self.seen!r}"]
        plain, exact = self.forms()
        for flow, data in o.streams.items():
            problems += [f"{flow} carried {f!r}" for f in plain if f in data.lower()]
            problems += [f"{flow} carried {f!r}" for f in exact if f in data]
        return problems


def _worst(layers):
    words = [l.get("status") if l.get("status") in STATUS_ORDER else "UNKNOWN" for l in layers]
    return max(words, key=STATUS_ORDER.index) if words else "UNKNOWN"


def _exit_for(layers):
    statuses = [l.get("status") for l in layers]
    if "FAIL" in statuses:
        return 4
    return 5 if not statuses or "UNKNOWN" in statuses else 0


def always(o):
    """What every run must hold, whatever the scenario."""
    problems = [f"sanitizer: {line}" for line in o.stderr.splitlines()
                if "Sanitizer" in line or "runtime error:" in line]
    if o.report is None:
        return problems
    problems += schema.problems(o.report) + schema.body_problems(o.report)
    layers = o.report.get("layers") or []
    verdict = o.report.get("verdict") or {}
    problems += _differs("layer order", ["L0", "L1", "L2", "L3", "L4", "L5"], [l.get("id") for l in layers])
    problems += _differs("verdict status against the layers", _worst(layers), verdict.get("status"))
    problems += _differs("verdict exit code against the layers", _exit_for(layers), verdict.get("exit_code"))
    problems += _differs("exit code against the verdict", verdict.get("exit_code"), o.rc)
    return problems
