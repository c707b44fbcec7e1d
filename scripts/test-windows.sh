#!/usr/bin/env bash
# The Windows test stage: builds the dependencies (once; they are cached outside the checkout), builds
# every test program for Windows with MinGW-w64 and runs them under Wine through CTest.
#   scripts/test-windows.sh [ctest options...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs="${JOBS:-$(nproc)}"
bash "$root/scripts/bootstrap.sh" windows
prefix=$(bash "$root/scripts/windows-deps.sh" | tail -n 1)
key=$(basename "$prefix")

# CMake remembers where it found each library, so the build folder is named by the cache key; folders
# of earlier keys are removed.
build="$root/build/windows-$key"
for old in "$root"/build/windows-*; do
  [[ -d "$old" && "$old" != "$build" ]] && rm -rf "$old"
done
# No debug information: nothing reads it under Wine, and it made every statically linked test program
# over ten times its size (linkvetter.exe 133 MB, 9.6 MB of it code and data), which linking paid for.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DLV_WIN_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-Og -DCMAKE_C_FLAGS_DEBUG=-Og \
  -DLV_TESTS=ON -DLV_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

# The acceptance test compares the Windows program with the Linux test build's: when this stage runs on
# its own (make test-windows on a fresh clone), that program is built first; after make test's Linux stage
# this is a no-op.
linux="$root/build/test"
if [[ ! -f "$linux/CMakeCache.txt" ]]; then
  bash "$root/scripts/bootstrap.sh" test
  cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLV_SANITIZE=ON -DLV_TESTS=ON -DLV_WERROR=ON >/dev/null
fi
cmake --build "$linux" --target linkvetter -j "$jobs"

# Wine, headless and quiet, in a prefix of its own beside the dependency cache. A persistent server
# spares each .exe the server's start; it ends itself a while after the last test.
export WINEPREFIX="${LV_WINEPREFIX:-${LV_WIN_CACHE:-$HOME/.cache/linkvetter-win}/wineprefix}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p30 || true  # already running for this prefix: that one serves
[[ -f "$WINEPREFIX/system.reg" ]] || /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
