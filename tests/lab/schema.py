"""The JSON report's declared shape, written out independently of the program's own check.

A node names a JSON kind and whether null is allowed; objects list their keys in the order the
report must write them. `problems(doc)` returns every departure, so a scenario can show them all.
"""

from dataclasses import dataclass


@dataclass(frozen=True)
class Node:
    kind: str  # object, array, string, number, boolean
    null: bool = False
    keys: tuple = ()  # (name, Node) pairs, in document order
    item: "Node | None" = None


def obj(*keys, null=False):
    return Node("object", null, tuple(keys))


def arr(item, null=False):
    return Node("array", null, item=item)


S, S_ = Node("string"), Node("string", True)
N, N_ = Node("number"), Node("number", True)
B, B_ = Node("boolean"), Node("boolean", True)
TEXTS = arr(S)

CERTIFICATE = obj(("subject", S), ("issuer", S), ("dns_names", TEXTS), ("not_before", S), ("not_after", S),
                  ("fingerprint_sha256", S), ("is_ca", B))
SERVER = (("protocol", S), ("scheme", S), ("address", S), ("carried_credentials", B))
DIRECTIVE = (("kind", S), ("endpoint", S), ("recognised", B))

BODIES = (
    ("environment_variable", obj(("name", S), ("value", S_), ("set", B), ("carried_credentials", B), null=True)),
    ("name_resolution", obj(("name", S), ("view", S), ("resolver", S_), ("query_type", S_), ("response_code", S_),
                            ("no_answer", S_), ("addresses", TEXTS), ("duration_ms", N), ("divergence", S_),
                            null=True)),
    ("tcp_connect", obj(("address", S), ("port", N), ("outcome", S), ("duration_ms", N), null=True)),
    ("tls_handshake", obj(("address", S), ("port", N), ("completed", B), ("not_completed", S_), ("version", S_),
                          ("cipher_suite", N_), ("cipher_suite_name", S_), ("server_name", S_), ("alpn", S_),
                          ("client_certificate_requested", B_), ("leaf_fingerprint_sha256", S_),
                          ("chain_complete", B_), ("matches_first_address", B_), ("name_covered", B_),
                          ("chain", arr(CERTIFICATE, null=True)), null=True)),
    ("trust_store", obj(("runtime", S), ("instance", S), ("variant", S), ("architecture", S), ("store_path", S),
                        ("store_form", S), ("backend", S),
                        ("defers_to", obj(("runtime", S), ("instance", S), null=True)),
                        ("trust_anchor_count", N), ("trusts_presented_chain", B_), ("not_assessed", S_),
                        ("selected_by", TEXTS), ("trust_failure", S_),
                        ("fix", obj(("command", S), ("placeholders", TEXTS), ("requires_elevation", B),
                                    ("elevation", S_), ("caveat", S_), null=True)),
                        null=True)),
    ("signing_authority", obj(("issuer", S), ("leaf_fingerprint_sha256", S), ("held_by", S),
                              ("trusting_stores", TEXTS), ("refusing_stores", TEXTS), ("caveat", S),
                              ("inspection", obj(("product", S), ("matched_attribute", S), null=True)),
                              null=True)),
    ("proxy_stack", obj(("stack", S), ("read", B), ("detail", S_), ("servers", arr(obj(*SERVER), null=True)),
                        ("selected", obj(*SERVER, null=True)), ("bypass", S), ("bypass_set", B),
                        ("bypass_rules", arr(obj(("rule", S), ("bypasses", B)), null=True)), ("pac_url", S),
                        ("auto_detect", B_), ("caveats", TEXTS), null=True)),
    ("stack_divergence", obj(("class", S), ("stacks", TEXTS), null=True)),
    ("pac_script", obj(("url", S), ("named_by", TEXTS), ("fetched", B), ("detail", S_), ("outcome", S),
                       ("answer", S), ("directives", arr(obj(*DIRECTIVE), null=True)),
                       ("selected", obj(*DIRECTIVE, null=True)), ("asked", arr(S, null=True)),
                       ("caveats", TEXTS), null=True)),
    ("proxy_challenge", obj(("endpoint", S), ("named_by", TEXTS), ("asked", B), ("detail", S_), ("query", S),
                            ("status", N), ("schemes", arr(obj(("scheme", S), ("realm", S)))),
                            ("carried_credentials", B), ("caveats", TEXTS), null=True)),
)

FINDING = obj(("kind", S), ("summary", S), ("source", S), *BODIES)
LAYER = obj(("id", S), ("name", S), ("status", S), ("reason", S_), ("detail", S_), ("findings", arr(FINDING, True)))
NOTE = obj(("kind", S), ("layer", S_), ("field", S_), ("reason", S_), ("detail", S))

REPORT = obj(
    ("schema_version", S),
    ("tool", obj(("name", S), ("version", S))),
    ("run", obj(("started_at", S), ("duration_ms", N), ("target", S), ("privilege_level", S),
                ("platform", obj(("os", S), ("arch", S), ("container", B_))), ("redacted", B),
                ("budget_exceeded", B))),
    ("verdict", obj(("status", S), ("sentence", S), ("layer", S_), ("exit_code", N))),
    ("layers", arr(LAYER)),
    ("notes", arr(NOTE)),
)


def _kind(value):
    # bool is an int in Python; numbers in the report are whole numbers only.
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, int):
        return "number"
    return {dict: "object", list: "array", str: "string", float: "fraction"}.get(type(value), "other")


def problems(value, node=REPORT, path="the document"):
    if value is None:
        return [] if node.null else [f"{path} is null"]
    found = _kind(value)
    if found != node.kind:
        return [f"{path} is {found}, declared {node.kind}"]
    out = []
    if node.kind == "object":
        names = [name for name, _ in node.keys]
        present = [k for k in value if k in names]
        if present != [n for n in names if n in value]:
            out.append(f"{path} writes its keys out of order: {present}")
        out += [f"{path} lacks {name!r}" for name in names if name not in value]
        out += [f"{path} carries undeclared {k!r}" for k in value if k not in names]
        for name, child in node.keys:
            if name in value:
                out += problems(value[name], child, name if path == "the document" else f"{path}.{name}")
    elif node.kind == "array":
        for i, item in enumerate(value):
            out += problems(item, node.item, f"{path}[{i}]")
    return out


def body_problems(doc):
    """Every finding carries exactly the body its kind names."""
    out = []
    for layer in doc.get("layers") or []:
        for i, f in enumerate(layer.get("findings") or []):
            filled = [name for name, _ in BODIES if f.get(name) is not None]
            if filled != [f.get("kind")]:
                out.append(f"{layer.get('id')} finding {i} of kind {f.get('kind')!r} fills {filled}")
    return out
