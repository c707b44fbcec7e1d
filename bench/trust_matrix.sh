#!/usr/bin/env bash
# The trust matrix against its slowest probe: a whole diagnosis of a loopback TLS server with every runtime
# of this machine asked, against one Java keytool listing its store alone (the probe's own command), timed
# in one run. The probes run side by side, so the matrix should cost little more than that one listing;
# on a machine with few cores the processor time of all the probes together is the real bound, so that is
# given too (user + system, children included). Quote the load average beside the figures.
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

# Processor time (user + system, children included) of a command, in ms, from the shell's own count so
# the command sees this environment unchanged; its output goes to $cpu_out.
cpu_out=/dev/null
cpu_ms() {
  ( { "$@" >"$cpu_out" 2>/dev/null </dev/null || true; }
    times >"$work/times"
    tail -1 "$work/times" | awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d\n", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * 1000 }' )
}

# The whole run's duration as the report gives it, and its processor time; over plain http the trust
# matrix has nothing to judge, so the difference is the matrix (and one loopback handshake).
run_ms() {
  cpu_out="$work/$2.json" cpu_ms "$bin" --json --probe-timeout 60 --timeout 120 "$1" >"$work/$2.cpu" || true
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["run"]["duration_ms"])' "$work/$2.json"
}

# The settings the Java probe gives keytool's JVM, read from its source like the Python script below.
mapfile -t jvm < <(python3 - "$(dirname "$0")/../src/adapter/javaprobe/java.cc" <<'PY'
import re, sys
block = re.search(r"kQuickJvm\{(.*?)\};", open(sys.argv[1]).read(), re.S)
print("\n".join(re.findall(r'"([^"]*)"', block.group(1))) if block else "")
PY
)
[[ -n "${jvm[0]:-}" ]] || jvm=()

# Every installation the Java probe proves, each listing timed alone with the probe's own arguments;
# the processor time of the costliest goes to $work/keytool.cpu.
keytool_ms() {
  local slowest=0 most=0 root start took cpu
  for root in /usr/lib/jvm/*; do
    [[ -L "$root" || ! -f "$root/lib/security/cacerts" || ! -x "$root/bin/keytool" ]] && continue
    start=$(now_ms)
    cpu=$(cpu_ms "$root/bin/keytool" "${jvm[@]}" -list -rfc -keystore "$root/lib/security/cacerts" -storepass changeit)
    took=$(($(now_ms) - start))
    ((took > slowest)) && slowest=$took
    ((cpu > most)) && most=$cpu
  done
  echo "$most" >"$work/keytool.cpu"
  echo "$slowest"
}

# Every Python interpreter the probe asks (the rows of the last https run), with the probe's own arguments
# and script: each alone (the slowest goes to stdout), and then all side by side as the probe asks them
# (that probe's own duration goes to $work/pyprobe.ms). On a machine with several interpreters the Python
# probe can be the slowest probe.
python_ms() {
  python3 - "$work/https.json" "$(dirname "$0")/../src/adapter/pythonprobe/script.h" "$work/pyprobe.ms" <<'PY'
import json, re, subprocess, sys, time
rows = json.load(open(sys.argv[1]))["layers"][5]["findings"]
paths = sorted({f["trust_store"]["instance"] for f in rows if f["trust_store"] and f["trust_store"]["runtime"] == "python"})
script = re.search(r'R"PY\((.*?)\)PY"', open(sys.argv[2]).read(), re.S).group(1)
args = ["-I", "-S", "-B", "-c", script]
slowest = 0
for path in paths:
    start = time.monotonic()
    subprocess.run([path] + args, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    slowest = max(slowest, int((time.monotonic() - start) * 1000))
start = time.monotonic()
running = [subprocess.Popen([path] + args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL) for path in paths]
for p in running:
    p.wait(timeout=60)
open(sys.argv[3], "w").write("%d\n" % int((time.monotonic() - start) * 1000))
print(slowest)
PY
}

whole=() plain=() alone=() py=() pyprobe=() whole_cpu=() plain_cpu=() alone_cpu=()
for ((r = 0; r < rounds; r++)); do
  whole+=("$(run_ms "https://127.0.0.1:$port/" https)")
  whole_cpu+=("$(cat "$work/https.cpu")")
  plain+=("$(run_ms "http://127.0.0.1:$port/" http)")
  plain_cpu+=("$(cat "$work/http.cpu")")
  alone+=("$(keytool_ms)")
  alone_cpu+=("$(cat "$work/keytool.cpu")")
  py+=("$(python_ms)")
  pyprobe+=("$(cat "$work/pyprobe.ms")")
done
w=$(printf '%s\n' "${whole[@]}" | median)
p=$(printf '%s\n' "${plain[@]}" | median)
k=$(printf '%s\n' "${alone[@]}" | median)
q=$(printf '%s\n' "${py[@]}" | median)
pp=$(printf '%s\n' "${pyprobe[@]}" | median)
wc=$(printf '%s\n' "${whole_cpu[@]}" | median)
pc=$(printf '%s\n' "${plain_cpu[@]}" | median)
kc=$(printf '%s\n' "${alone_cpu[@]}" | median)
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
echo "Python probe alone (side by side):   ${pp} ms"
echo "keytool settings:                    ${jvm[*]:-none}"
echo "processor time, whole run over https: ${wc} ms; over http: ${pc} ms; matrix: $((wc - pc)) ms"
echo "processor time, costliest keytool:    ${kc} ms"
echo "cores: $(nproc); the matrix's processor time spread over them: $(((wc - pc) / $(nproc))) ms, a floor for the matrix"
echo "load average:                         $(cut -d' ' -f1-3 /proc/loadavg)"
[[ "$k" -gt 0 ]] || { echo "no Java installation under /usr/lib/jvm to compare with" >&2; exit 0; }
awk -v a="$((w - p))" -v b="$k" 'BEGIN { printf "ratio (matrix / slowest keytool): %.2f\n", a / b }'
awk -v a="$((w - p))" -v b="$((k > q ? k : q))" 'BEGIN { printf "ratio (matrix / slowest single probe command): %.2f\n", a / b }'
awk -v a="$((w - p))" -v b="$pp" 'BEGIN { if (b > 0) printf "ratio (matrix / Python probe alone): %.2f\n", a / b }'
