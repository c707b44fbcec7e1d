#!/usr/bin/env python3
"""Holds the Markdown and HTML pages of the fixture reports to real parsers and a real browser.

    check_pages.py --pages-tool PATH --out FOLDER

Markdown: cmark-gfm (with its table extension) parses each page; the headings, the layer table (five
cells in every row, each cell the text the report holds), one list item per finding with its summary
as text and its value as one intact code span, and no markup beyond what the renderer writes.
HTML: html5lib parses each page strictly; headless chromium loads it with every network path closed
and its NetLog recording, dumps the DOM and takes screenshots 1280 and 400 pixels wide. Nothing may
have been requested, the DOM must hold every layer and finding, and it must hold no element or
attribute the renderer did not write.
"""

import argparse
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import html5lib

CM = "{http://commonmark.org/xml/1.0}"
FIXTURES = ("page", "encoder", "hostile")

# What the renderer writes, and nothing else.
ELEMENTS = {"html", "head", "meta", "title", "style", "body", "header", "h1", "h2", "p", "section", "table",
            "thead", "tbody", "tr", "th", "td", "a", "article", "code", "span", "details", "summary", "ol",
            "ul", "li", "dl", "dt", "dd", "pre", "footer"}
ATTRIBUTES = {"lang", "charset", "name", "content", "class", "id", "href", "open"}
LINKS = {f"#layer-L{i}" for i in range(6)}


def text_of(node):
    """The text a reader sees in a cmark node: text and code literals, breaks as spaces."""
    tag = node.tag.replace(CM, "")
    if tag in ("text", "code"):
        return node.text or ""
    if tag in ("softbreak", "linebreak"):
        return " "
    return "".join(text_of(c) for c in node)


def tags(node):
    return [n.tag.replace(CM, "") for n in node.iter()]


def markdown_problems(path, expect):
    done = subprocess.run(["cmark-gfm", "-e", "table", "-t", "xml", path], capture_output=True, timeout=30)
    if done.returncode != 0:
        return [f"cmark-gfm failed: {done.stderr.decode()[:300]}"]
    doc = ET.fromstring(done.stdout)
    problems = []
    blocks = list(doc)
    headings = [(int(b.get("level")), text_of(b)) for b in blocks if b.tag == CM + "heading"]
    want = [(1, expect["title"]), (2, "Verdict"), (2, "Layers")]
    want += [(3, f"{l['id']} {l['name']}") for l in expect["layers"] if l["section"]]
    want += [(2, "Notes")]
    if headings != want:
        problems.append(f"headings {headings} differ from {want}")
    unwanted = {"html_inline", "html_block", "link", "image", "strikethrough"}
    everything = tags(doc)
    problems += [f"a {t} node appears" for t in unwanted if t in everything]
    tables = [b for b in blocks if b.tag == CM + "table"]
    if len(tables) != 1:
        return problems + [f"{len(tables)} tables"]
    rows = list(tables[0])
    if any(len(list(r)) != 5 for r in rows):
        problems.append(f"a table row does not have 5 cells: {[len(list(r)) for r in rows]}")
    for row, layer in zip(rows[1:], expect["layers"]):
        cells = [text_of(c) for c in row]
        if cells[0] != layer["id"] or cells[4] != layer["detail"]:
            problems.append(f"the row of {layer['id']} reads {cells}, expected detail {layer['detail']!r}")
    if len(rows) != len(expect["layers"]) + 1:
        problems.append(f"the table has {len(rows)} rows")
    sections = iter(expect["layers"])
    for i, b in enumerate(blocks):
        if b.tag != CM + "heading" or b.get("level") != "3":
            continue
        layer = next(l for l in sections if l["section"])
        items = list(blocks[i + 1]) if i + 1 < len(blocks) and blocks[i + 1].tag == CM + "list" else []
        findings = layer["findings"]
        if len(items) != len(findings) + layer["unset"]:
            problems.append(f"{layer['id']} has {len(items)} list items for {len(findings)} findings")
            continue
        for item, f in zip(items, findings):
            first = item[0]
            said = text_of(first)
            if not said.startswith(f["summary"]):
                problems.append(f"{layer['id']}: an item reads {said!r}, expected {f['summary']!r} first")
            codes = [c.text or "" for c in first if c.tag == CM + "code"]
            if f["value"] and codes != [f["value"]]:
                problems.append(f"{layer['id']}: the value spans are {codes}, expected [{f['value']!r}]")
    return problems


def dom_problems(dom_text, source_text, expect):
    dom = html5lib.parse(dom_text, namespaceHTMLElements=False)
    source = html5lib.parse(source_text, namespaceHTMLElements=False)
    problems = []
    count = collections.Counter(e.tag for e in dom.iter())
    if count != collections.Counter(e.tag for e in source.iter()):
        problems.append(f"the browser's DOM has other elements than the page: {count}")
    for e in dom.iter():
        if e.tag not in ELEMENTS:
            problems.append(f"an element {e.tag!r} the renderer never writes")
        for name, value in e.attrib.items():
            if name not in ATTRIBUTES:
                problems.append(f"an attribute {name!r} on {e.tag}")
            if name == "href" and value not in LINKS:
                problems.append(f"a link to {value!r}")
    layer_ids = ["".join(td.itertext()) for td in dom.iter("td") if td.get("class") == "lid"]
    if layer_ids != [l["id"] for l in expect["layers"]]:
        problems.append(f"the layer table holds {layer_ids}")
    summaries = ["".join(p.itertext()) for p in dom.iter("p") if p.get("class") == "summary"]
    for layer in expect["layers"]:
        for f in layer["findings"]:
            shown = f["summary"] + (f" {f['value']}" if f["value"] else "")
            if not any(s.startswith(shown) for s in summaries):
                problems.append(f"no finding reads {shown!r}")
    return problems


def requests(netlog_path, page_url):
    """The URLs a page asked the browser's network stack for. The browser's own traffic (updates,
    accounts) carries no initiating origin and is left out; a request a page makes carries the
    page's origin, which for a file is the opaque "null"."""
    try:
        raw = open(netlog_path).read()
    except OSError:
        return ["<the NetLog was not written>"]
    try:
        log = json.loads(raw)
    except ValueError:
        log = json.loads(raw.rstrip().rstrip(",") + "]}")  # a log cut short at exit
    start = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
    asked = set()
    for e in log.get("events", []):
        params = e.get("params") or {}
        if e.get("type") == start and "url" in params and params.get("initiator") != "not an origin":
            asked.add(params["url"])
    return sorted(asked - {page_url})


# A page that does ask for something, so the NetLog reading above is shown to see such a request.
CONTROL_PAGE = '<!DOCTYPE html><html><head><title>c</title></head><body><img src="http://lv-control.invalid/x.png">'\
               '</body></html>'


def control_problems(out):
    path = os.path.join(out, "control.html")
    with open(path, "w") as f:
        f.write(CONTROL_PAGE)
    netlog = os.path.join(out, "control.netlog.json")
    with tempfile.TemporaryDirectory() as profile:
        chromium(["--dump-dom", f"--log-net-log={netlog}", "--net-log-capture-mode=Everything",
                  "file://" + os.path.abspath(path)], profile)
    asked = requests(netlog, "file://" + os.path.abspath(path))
    if "http://lv-control.invalid/x.png" not in asked:
        return [f"the NetLog did not show the control page's request (it showed {asked}), so it cannot vouch for the others"]
    return []


CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-extensions",
    "--disable-default-apps", "--disable-breakpad", "--metrics-recording-only", "--hide-scrollbars",
    # Every way out is closed: no name resolves, and any proxied request goes to a port nobody holds.
    "--host-resolver-rules=MAP * ~NOTFOUND", "--proxy-server=http://127.0.0.1:9",
]


def chromium(args, profile, timeout=90):
    return subprocess.run(["chromium", *CHROMIUM_FLAGS, f"--user-data-dir={profile}", *args],
                          capture_output=True, timeout=timeout)


def html_problems(path, expect, out, name):
    source = open(path, encoding="utf-8").read()
    problems = []
    parser = html5lib.HTMLParser(strict=True)
    try:
        parser.parse(source)
    except html5lib.html5parser.ParseError as e:
        problems.append(f"html5lib refuses the page: {e}")
    url = "file://" + os.path.abspath(path)
    with tempfile.TemporaryDirectory() as profile:
        netlog = os.path.join(out, f"{name}.netlog.json")
        done = chromium(["--dump-dom", f"--log-net-log={netlog}", "--net-log-capture-mode=Everything", url], profile)
        if done.returncode != 0 or not done.stdout:
            return problems + [f"chromium could not dump the DOM: {done.stderr.decode()[-500:]}"]
        problems += [f"the browser asked for {u!r}" for u in requests(netlog, url)]
        problems += dom_problems(done.stdout.decode("utf-8"), source, expect)
        for width in (1280, 400):
            shot = os.path.join(out, f"{name}-{width}.png")
            done = chromium([f"--screenshot={shot}", f"--window-size={width},2400", url], profile)
            if done.returncode != 0 or not os.path.exists(shot) or os.path.getsize(shot) == 0:
                problems.append(f"no screenshot {width} px wide: {done.stderr.decode()[-300:]}")
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--pages-tool", required=True)
    ap.add_argument("--out", required=True, help="where the pages, NetLogs and screenshots are kept")
    a = ap.parse_args()
    missing = [t for t in ("cmark-gfm", "chromium") if not shutil.which(t)]
    if missing:
        print(f"check_pages: missing {', '.join(missing)}: run scripts/bootstrap.sh test", file=sys.stderr)
        return 1
    os.makedirs(a.out, exist_ok=True)
    subprocess.run([a.pages_tool, a.out], check=True, timeout=60)
    failed = False
    for p in control_problems(a.out):
        print(f"check_pages: {p}")
        failed = True
    for name in FIXTURES:
        expect = json.load(open(os.path.join(a.out, f"{name}.expect.json")))
        for kind, check in (("md", markdown_problems), ("html", html_problems)):
            path = os.path.join(a.out, f"{name}.{kind}")
            found = check(path, expect) if kind == "md" else check(path, expect, a.out, name)
            for p in found:
                print(f"check_pages: {name}.{kind}: {p}")
            failed |= bool(found)
            print(f"check_pages: {name}.{kind} {'failed' if found else 'passed'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
