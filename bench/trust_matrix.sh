#!/usr/bin/env bash
# The trust matrix against its slowest probe: a whole diagnosis of a loopback TLS server with every runtime
# of this machine asked, against one Java keytool listing its store alone (the probe's own command), timed
# in one run. The probes run side by side, so the matrix should cost little more than that one listing.
# Usage: bench/trust_matrix.sh [path to linkvetter] [rounds]
set -euo pipefail
bin=${1:-build/release/src/cmd/linkvetter/linkvetter}
rounds=${2:-3}
[[ -x "$bin" ]] || { echo "build the release binary first: make build-release" >&2; exit 1; }
command -v openssl >/dev/null || { echo "openssl is needed for the loopback server" >&2; exit 1; }

work=$(mktemp -d)
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=localhost \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
openssl s_server -quiet -www -accept "127.0.0.1:$port" -cert "$work/cert.pem" -key "$work/key.pem" \
  >/dev/null 2>&1 </dev/null &
server=$!
for ((i = 0; i < 50; i++)); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The whole run's duration as the report gives it; over plain http the trust matrix has nothing to judge,
# so the difference is the matrix (and one loopback handshake).
run_ms() {
  "$bin" --json --probe-timeout 60 --timeout 120 "$1" >"$work/$2.json" || true
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["run"]["duration_ms"])' "$work/$2.json"
}

# Every installation the Java probe proves, each listing timed alone with the probe's own arguments.
keytool_ms() {
  local slowest=0 root start took
  for root in /usr/lib/jvm/*; do
    [[ -L "$root" || ! -f "$root/lib/security/cacerts" || ! -x "$root/bin/keytool" ]] && continue
    start=$(now_ms)
    "$root/bin/keytool" -list -rfc -keystore "$root/lib/security/cacerts" -storepass changeit >/dev/null 2>&1 || true
    took=$(($(now_ms) - start))
    ((took > slowest)) && slowest=$took
  done
  echo "$slowest"
}

# Every Python interpreter the probe asks (the rows of the last https run), each run alone with the
# probe's own arguments and script: on a machine with several interpreters this can be the slowest probe.
python_ms() {
  python3 - "$work/https.json" "$(dirname "$0")/../src/adapter/pythonprobe/script.h" <<'PY'
import json, re, subprocess, sys, time
rows = json.load(open(sys.argv[1]))["layers"][5]["findings"]
paths = sorted({f["trust_store"]["instance"] for f in rows if f["trust_store"] and f["trust_store"]["runtime"] == "python"})
script = re.search(r'R"PY\((.*?)\)PY"', open(sys.argv[2]).read(), re.S).group(1)
slowest = 0
for path in paths:
    start = time.monotonic()
    subprocess.run([path, "-I", "-S", "-B", "-c", script], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    slowest = max(slowest, int((time.monotonic() - start) * 1000))
print(slowest)
PY
}

whole=() plain=() alone=() py=()
for ((r = 0; r < rounds; r++)); do
  whole+=("$(run_ms "https://127.0.0.1:$port/" https)")
  plain+=("$(run_ms "http://127.0.0.1:$port/" http)")
  alone+=("$(keytool_ms)")
  py+=("$(python_ms)")
done
w=$(printf '%s\n' "${whole[@]}" | median)
p=$(printf '%s\n' "${plain[@]}" | median)
k=$(printf '%s\n' "${alone[@]}" | median)
q=$(printf '%s\n' "${py[@]}" | median)
python3 - "$work/https.json" <<'PY' || true
import json, sys
rows = json.load(open(sys.argv[1]))["layers"][5]["findings"]
stores = [f["trust_store"] for f in rows if f["trust_store"]]
print("stores asked: %d (%s)" % (len(stores), ", ".join(sorted({s["runtime"] for s in stores}))))
PY
echo "whole run over https (median of $rounds): ${w} ms"
echo "whole run over http, no matrix:      ${p} ms"
echo "trust matrix (difference):           $((w - p)) ms"
echo "slowest keytool listing alone:       ${k} ms"
echo "slowest Python interpreter alone:    ${q} ms"
[[ "$k" -gt 0 ]] || { echo "no Java installation under /usr/lib/jvm to compare with" >&2; exit 0; }
awk -v a="$((w - p))" -v b="$k" 'BEGIN { printf "ratio (matrix / slowest keytool): %.2f\n", a / b }'
awk -v a="$((w - p))" -v b="$((k > q ? k : q))" 'BEGIN { printf "ratio (matrix / slowest single probe command): %.2f\n", a / b }'
