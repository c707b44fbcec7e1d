#!/usr/bin/env bash
# Reading a saved report back: `linkvetter --from FILE` against `python3 -m json.tool FILE` on the
# same document, for documents up to the 32 MiB cap that --from reads: one made of empty objects in
# notes, one of 300,000 of them, a report of the schema's shape with as many findings as fit, written
# byte for byte as linkvetter writes it and the same report written compactly (whose reading compares
# the document with the one written again value by value), an array nested as deep as fits, and a
# document that is one string. Every one is to be answered in under 2 s and 100 MB.
# Prints how each run of linkvetter ended, its wall and processor (user and system) time and peak
# memory, json.tool's wall time and peak memory, and their ratios (linkvetter / json.tool). On a busy
# machine the processor time is the steadier figure.
# Usage: bench/report_read.sh [path to linkvetter] [folder for the documents]
set -euo pipefail
bin=${1:-build/release/src/cmd/linkvetter/linkvetter}
dir=${2:-$(mktemp -d)}
[[ -x "$bin" ]] || { echo "build the release binary first: make build-release" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }

# The report of a run against a loopback port where nothing listens is one every rule holds, so a
# copy with its findings repeated reads back whole.
"$bin" http://127.0.0.1:9/ --json >"$dir/seed.json" || true
[[ -s "$dir/seed.json" ]] || { echo "$bin wrote no report for http://127.0.0.1:9/" >&2; exit 1; }

python3 - "$dir" "$dir/seed.json" <<'PY'
import json, sys
out, seed = sys.argv[1], sys.argv[2]
cap = 32 * 1024 * 1024
head = '{"schema_version": "2.5", "notes": ['
with open(f"{out}/empty_notes.json", "w") as f:
    n = (cap - 4096 - len(head)) // 4
    f.write(head + ", ".join(["{}"] * n) + "]}\n")
with open(f"{out}/many_objects.json", "w") as f:
    f.write(head + ", ".join(["{}"] * 300_000) + "]}\n")
doc = json.load(open(seed))
layer = next(l for l in doc["layers"] if l.get("findings"))
one = layer["findings"][0]
layer["findings"] = [one] * 70_000


def as_linkvetter_writes(d):  # its writer escapes markup characters as well
    text = json.dumps(d, indent=2, ensure_ascii=False) + "\n"
    return text.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")


text = as_linkvetter_writes(doc)
while len(text.encode()) > cap - 4096:  # keep it under the cap, as near as the finding allows
    layer["findings"] = layer["findings"][: len(layer["findings"]) * 9 // 10]
    text = as_linkvetter_writes(doc)
open(f"{out}/many_findings.json", "w").write(text)
open(f"{out}/many_findings_compact.json", "w").write(json.dumps(doc, separators=(",", ":")))
with open(f"{out}/deep_array.json", "w") as f:
    n = (cap - 4096 - len(head)) // 2
    f.write(head + "[" * n + "]" * n + "]}\n")
with open(f"{out}/one_string.json", "w") as f:
    f.write('"' + "a" * (cap - 4096) + '"\n')
PY

measure() {  # prints "seconds cpu-seconds kilobytes exit-status" for one run of the command
  local log
  log=$(mktemp)
  /usr/bin/time -f '%e %U %S %M %x' -o "$log" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$log" | awk '{ print $1, $2 + $3, $4, $5 }'
  rm -f "$log"
}

printf '%-22s %7s %8s %8s %12s %8s %12s %8s %8s\n' document lv_exit lv_s lv_cpu_s lv_peak_mb py_s py_peak_mb time_x mem_x
for name in empty_notes many_objects many_findings many_findings_compact deep_array one_string; do
  file="$dir/$name.json"
  read -r ls lc lk lx < <(measure "$bin" --from "$file")
  read -r ps _ pk _ < <(measure python3 -m json.tool "$file")
  awk -v n="$name" -v lx="$lx" -v ls="$ls" -v lc="$lc" -v lk="$lk" -v ps="$ps" -v pk="$pk" 'BEGIN {
    printf "%-22s %7s %8.2f %8.2f %12.1f %8.2f %12.1f %8.2f %8.2f\n", n, lx, ls, lc, lk / 1024, ps, pk / 1024,
      (ps > 0 ? ls / ps : 0), lk / pk }'
done
