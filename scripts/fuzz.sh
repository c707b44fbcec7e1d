#!/usr/bin/env bash
# The fuzzing campaign: builds every fuzz target as a libFuzzer program with clang 14 (build/fuzz) and
# runs each, one after the other, for FUZZ_SECONDS seconds over its seed corpus (fuzz/corpus/<name>, and
# the test-data folders fuzz/CMakeLists.txt names for it).
# New inputs go to a scratch corpus outside the source tree (FUZZ_WORK, by default build/fuzz-work).
# Prints per target the executions and the coverage of libFuzzer's last status line; a crash stops
# the campaign with the crashing input's path. FUZZ_TARGETS="a b" runs only those targets.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
build="$root/build/fuzz"
work=${FUZZ_WORK:-$root/build/fuzz-work}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DLV_FUZZ=ON -DLV_TESTS=ON >/dev/null
# Each line of fuzz_targets.txt: a target's name, then its seed folders beyond fuzz/corpus/<name>.
declare -A extra_seeds=()
while read -r name folders; do extra_seeds[$name]=$folders; done <"$build/fuzz/fuzz_targets.txt"
read -r -a targets <<<"${FUZZ_TARGETS:-$(cut -d ' ' -f 1 "$build/fuzz/fuzz_targets.txt" | tr '\n' ' ')}"
mkdir -p "$work"
if ! cmake --build "$build" --target "${targets[@]/#/lv_fuzz_}" -j "$jobs" >"$work/build.log" 2>&1; then
  grep -E '(error|FAILED)' "$work/build.log" | head -n 20 >&2
  echo "fuzz: the build failed; the whole output is in $work/build.log" >&2
  exit 1
fi
printf '%-20s %12s %8s %8s\n' target executions cov ft
for name in "${targets[@]}"; do
  program="$build/fuzz/lv_fuzz_$name"
  scratch="$work/corpus/$name"
  artifacts="$work/crashes/$name/"
  log="$work/logs/$name.log"
  mkdir -p "$scratch" "$artifacts" "$(dirname "$log")"
  seeds=()
  [[ -d "$root/fuzz/corpus/$name" ]] && seeds=("$root/fuzz/corpus/$name")
  for folder in ${extra_seeds[$name]:-}; do seeds+=("$root/$folder"); done
  # The scratch corpus comes first: libFuzzer writes what it finds to its first folder.
  if ! (cd "$work" && "$program" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$scratch" "${seeds[@]}") >"$log" 2>&1; then
    crash=$(grep -o 'Test unit written to .*' "$log" | tail -n 1 | sed 's/^Test unit written to //')
    echo "fuzz: $name failed; the input that failed is ${crash:-not saved}; the log is $log" >&2
    exit 1
  fi
  # The last status line, e.g. "#123456 DONE cov: 812 ft: 3104 corp: ...".
  status=$(grep -E '^#[0-9]+[[:space:]].*cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  runs=$(grep -oE '^stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  cov=$(grep -oE 'cov: [0-9]+' <<<"$status" | grep -oE '[0-9]+' || true)
  ft=$(grep -oE 'ft: [0-9]+' <<<"$status" | grep -oE '[0-9]+' || true)
  printf '%-20s %12s %8s %8s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}"
done
