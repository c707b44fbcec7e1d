#!/usr/bin/env bash
# Decoding a whole trust bundle: `linkvetter tool cert --json` against `openssl storeutl -text`, on
# the same bundle, timed in one run on this machine.
# Usage: bench/tool_cert_bundle.sh [path to linkvetter] [bundle] [rounds]
set -euo pipefail
bin=${1:-build/release/src/cmd/linkvetter/linkvetter}
bundle=${2:-/etc/ssl/certs/ca-certificates.crt}
rounds=${3:-20}
[[ -x "$bin" ]] || { echo "build the release binary first: make build-release" >&2; exit 1; }
[[ -r "$bundle" ]] || { echo "no bundle to read at $bundle" >&2; exit 1; }

time_it() {  # prints mean milliseconds per run
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < rounds; i++)); do "$@" >/dev/null; done
  end=$(date +%s%N)
  awk -v t=$((end - start)) -v n="$rounds" 'BEGIN { printf "%.3f", t / n / 1000000 }'
}

count=$(grep -c -- '-----BEGIN CERTIFICATE-----' "$bundle")
ours=$(time_it "$bin" tool cert --file "$bundle" --json)
theirs=$(time_it openssl storeutl -noout -text -certs "$bundle")
echo "bundle: $count certificates"
echo "linkvetter tool cert --json:        ${ours} ms per run"
echo "openssl storeutl -noout -text -certs: ${theirs} ms per run"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (linkvetter / openssl): %.2f\n", a / b }'
