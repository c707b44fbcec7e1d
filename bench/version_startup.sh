#!/usr/bin/env bash
# Start-up cost: `linkvetter --version` against `curl --version`, timed in one run on this machine.
# Usage: bench/version_startup.sh [path to linkvetter] [rounds]
set -euo pipefail
bin=${1:-build/release/src/cmd/linkvetter/linkvetter}
rounds=${2:-500}
[[ -x "$bin" ]] || { echo "build the release binary first: make build-release" >&2; exit 1; }

time_it() {  # prints mean milliseconds per run
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < rounds; i++)); do "$@" >/dev/null; done
  end=$(date +%s%N)
  awk -v t=$((end - start)) -v n="$rounds" 'BEGIN { printf "%.3f", t / n / 1000000 }'
}

ours=$(time_it "$bin" --version)
theirs=$(time_it curl --version)
echo "linkvetter --version: ${ours} ms per run"
echo "curl --version:       ${theirs} ms per run"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (linkvetter / curl): %.2f\n", a / b }'
