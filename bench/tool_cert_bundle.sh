#!/usr/bin/env bash
# Decoding a whole trust bundle: `linkvetter tool cert --json` against `openssl storeutl -text`, on
# the same bundle, timed in one run on this machine. The two commands take turns, round by round, so
# a change in the machine's load falls on both alike. Wall time is what a person waits; CPU time
# (user and system, all threads) is what the work costs, and moves less with the load.
# With LV_BENCH_INSTRUCTIONS=1 and valgrind installed, each command's instruction count is added
# (one run each under callgrind, all threads counted).
# Usage: bench/tool_cert_bundle.sh [path to linkvetter] [bundle] [rounds]
set -euo pipefail
bin=${1:-build/release/src/cmd/linkvetter/linkvetter}
bundle=${2:-/etc/ssl/certs/ca-certificates.crt}
rounds=${3:-20}
[[ -x "$bin" ]] || { echo "build the release binary first: make build-release" >&2; exit 1; }
[[ -r "$bundle" ]] || { echo "no bundle to read at $bundle" >&2; exit 1; }

ours=("$bin" tool cert --file "$bundle" --json)
theirs=(openssl storeutl -noout -text -certs "$bundle")
times=$(mktemp)
trap 'rm -f "$times"' EXIT

once() {  # label command...: appends "label wall user sys" in seconds
  local label=$1 TIMEFORMAT
  shift
  TIMEFORMAT="$label %R %U %S"
  { time "$@" >/dev/null; } 2>>"$times"
}

"${ours[@]}" >/dev/null && "${theirs[@]}" >/dev/null  # warm the page cache
for ((i = 0; i < rounds; i++)); do
  once ours "${ours[@]}"
  once theirs "${theirs[@]}"
done

count=$(grep -c -- '-----BEGIN CERTIFICATE-----' "$bundle")
echo "bundle: $count certificates, $rounds rounds, taking turns"
awk '
  { wall[$1] += $2; cpu[$1] += $3 + $4; n[$1]++ }
  END {
    printf "linkvetter tool cert --json:          %8.1f ms wall, %8.1f ms CPU per run\n", 1000 * wall["ours"] / n["ours"], 1000 * cpu["ours"] / n["ours"]
    printf "openssl storeutl -noout -text -certs: %8.1f ms wall, %8.1f ms CPU per run\n", 1000 * wall["theirs"] / n["theirs"], 1000 * cpu["theirs"] / n["theirs"]
    printf "ratio (linkvetter / openssl): %.2f wall, %.2f CPU\n", wall["ours"] / wall["theirs"], cpu["ours"] / cpu["theirs"]
  }' "$times"

if [[ ${LV_BENCH_INSTRUCTIONS:-0} == 1 ]] && command -v valgrind >/dev/null; then
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected :/ { print $4 }'
  }
  a=$(instructions "${ours[@]}")
  b=$(instructions "${theirs[@]}")
  awk -v a="$a" -v b="$b" 'BEGIN { printf "instructions: linkvetter %.0fM, openssl %.0fM, ratio %.2f\n", a / 1e6, b / 1e6, a / b }'
fi
