#!/usr/bin/env bash
# Every test: the Linux suite (sanitizers, the lab), then the Windows stage under Wine.
#
# The Windows libraries are built once and then cached (scripts/windows-deps.sh). A first run builds
# them meanwhile at idle priority: they take only the processor time the Linux build and the lab leave
# unused, so the lab's timings keep their cores. The Windows stage itself runs after the lab.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/bootstrap.sh test
bash scripts/bootstrap.sh windows

mkdir -p build
deps_log=build/windows-deps.log
idle=(chrt --idle 0)
"${idle[@]}" true 2>/dev/null || idle=(nice -n 19)
# In a process group of its own, so that a failing Linux suite can end the whole build at once.
set -m
"${idle[@]}" bash scripts/windows-deps.sh >"$deps_log" 2>&1 &
deps=$!
set +m
stop_deps() { kill -- "-$deps" 2>/dev/null || true; }
trap stop_deps EXIT

make --no-print-directory test-linux
echo "test-all: the Linux suite passed after $SECONDS s" >&2
if ! wait "$deps"; then
  echo "test-all: building the Windows libraries failed; the end of $deps_log:" >&2
  tail -n 40 "$deps_log" >&2
  exit 1
fi
trap - EXIT
echo "test-all: the Windows libraries were ready after $SECONDS s" >&2
make --no-print-directory test-windows
echo "test-all: the Windows stage passed after $SECONDS s" >&2
