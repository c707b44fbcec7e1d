#!/usr/bin/env bash
# Reading a saved report back: `linkvetter --from FILE` against `python3 -m json.tool FILE` on the
# same document, for three documents near the 32 MiB cap that --from reads: one made of empty
# objects in notes, one of 300,000 of them, and a report of the schema's shape with 70,000 findings.
# Prints wall time and peak memory of each and their ratio (linkvetter / json.tool).
# Usage: bench/report_read.sh [path to linkvetter] [folder for the documents]
set -euo pipefail
bin=${1:-build/release/src/cmd/linkvetter/linkvetter}
dir=${2:-$(mktemp -d)}
here=$(cd "$(dirname "$0")/.." && pwd)
[[ -x "$bin" ]] || { echo "build the release binary first: make build-release" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }

python3 - "$dir" "$here/src/adapter/render/json_report_golden.json" <<'PY'
import json, sys
out, golden = sys.argv[1], sys.argv[2]
cap = 32 * 1024 * 1024
head = '{"schema_version": "2.5", "notes": ['
with open(f"{out}/empty_notes.json", "w") as f:
    n = (cap - 4096 - len(head)) // 4
    f.write(head + ", ".join(["{}"] * n) + "]}\n")
with open(f"{out}/many_objects.json", "w") as f:
    f.write(head + ", ".join(["{}"] * 300_000) + "]}\n")
doc = json.load(open(golden))
layer = next(l for l in doc["layers"] if l.get("findings"))
one = layer["findings"][0]
layer["findings"] = [one] * 70_000
text = json.dumps(doc, indent=2)
while len(text) > cap - 4096:  # keep it under the cap, as near as the finding allows
    layer["findings"] = layer["findings"][: len(layer["findings"]) * 9 // 10]
    text = json.dumps(doc, indent=2)
open(f"{out}/many_findings.json", "w").write(text + "\n")
PY

measure() {  # prints "seconds kilobytes" for one run of the command
  local log
  log=$(mktemp)
  /usr/bin/time -f '%e %M' -o "$log" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$log"
  rm -f "$log"
}

printf '%-18s %10s %12s %10s %12s %8s %8s\n' document lv_s lv_peak_mb py_s py_peak_mb time_x mem_x
for name in empty_notes many_objects many_findings; do
  file="$dir/$name.json"
  read -r ls lk < <(measure "$bin" --from "$file")
  read -r ps pk < <(measure python3 -m json.tool "$file")
  awk -v n="$name" -v ls="$ls" -v lk="$lk" -v ps="$ps" -v pk="$pk" 'BEGIN {
    printf "%-18s %10.2f %12.1f %10.2f %12.1f %8.2f %8.2f\n", n, ls, lk / 1024, ps, pk / 1024,
      (ps > 0 ? ls / ps : 0), lk / pk }'
done
