#!/usr/bin/env bash
# The release files, built from this tree in folders of their own (build/dist, build/dist-again,
# build/dist-windows-<key>), so the user's and the test builds are left as they are.
#   scripts/dist.sh             into dist/: the .deb, the Linux archive, the Windows zip, SHA256SUMS
#   scripts/dist.sh --deb DIR   only the .deb, into DIR (the install test); prints its path. With
#                               LV_DIST_BINARY naming a release binary built already (make test's
#                               release check), that one is packed instead of building build/dist.
#
# Reproducible: every date is the commit's (SOURCE_DATE_EPOCH), archive members are sorted with fixed
# owners, modes and times, and no build path reaches a binary. The Linux binary is built twice, the
# second time in another folder without the compiler cache, and the two must be byte-identical.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs="${JOBS:-$(nproc)}"

die() { echo "dist: $*" >&2; exit 1; }

deb_only=""
out="$root/dist"
if [[ "${1:-}" == "--deb" ]]; then
  [[ -n "${2:-}" ]] || die "--deb needs the folder to write the .deb into"
  deb_only=1
  out=$(mkdir -p "$2" && cd "$2" && pwd)
fi

# What the packages ship beside the binary; written with the documentation, not generated here.
inputs=(packaging/linkvetter.1 packaging/completion/linkvetter.bash packaging/completion/_linkvetter
        packaging/completion/linkvetter.fish)
for f in "${inputs[@]}"; do
  [[ -f "$root/$f" ]] || die "$f is missing: the packages ship the man page and the bash, zsh and fish completions from packaging/"
done

export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"
export TZ=UTC LC_ALL=C.UTF-8
umask 022
version=$(sed -n 's/^project(linkvetter VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ -n "$version" ]] || die "no version in the project() line of CMakeLists.txt"
if [[ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]]; then
  echo "dist: the tree has uncommitted changes; the files are built from them, not from the commit" >&2
fi

# The release build's own compile flags, so that objects compiled before for the same sources come
# back from the compiler cache; the linker adds Debian's read-only relocations. The compiler is handed
# absolute paths only inside the tree, which reach no release binary (checked below).
build_linux() { # <folder> <compiler cache ON|OFF>; prints the binary's path
  local dir=$1
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_TESTS=OFF -DLV_CCACHE="$2" \
    -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-Wl,-z,relro -Wl,-z,now" >/dev/null
  quietly "$dir/build.log" cmake --build "$dir" --target linkvetter -j "$jobs"
  if grep -qF "$root" "$dir/src/cmd/linkvetter/linkvetter"; then
    die "$dir/src/cmd/linkvetter/linkvetter holds a path of the build machine: the build is not reproducible elsewhere"
  fi
  echo "$dir/src/cmd/linkvetter/linkvetter"
}

quietly() { # <log> <command...>: the command's output goes to the log, shown only when it fails
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; die "failed: $*"; }
}

check_version() { # <program...>: its --version must name the project's version
  local first
  first=$("$@" --version | head -n 1 | tr -d '\r')
  [[ "$first" == "linkvetter: $version" ]] ||
    die "the program says \"$first\" but CMakeLists.txt says $version: the two must agree"
}

# Sets every file's time to the commit's, for the archives that keep times.
settle() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

mkdir -p "$root/build"
# One packaging run at a time per checkout: make dist and the install test share build/dist.
exec 9>"$root/build/dist.lock"
flock 9

if [[ -n "$deb_only" && -n "${LV_DIST_BINARY:-}" ]]; then
  [[ -x "$LV_DIST_BINARY" ]] || die "LV_DIST_BINARY names $LV_DIST_BINARY, which is not a program"
  linux_bin=$LV_DIST_BINARY
else
  linux_bin=$(build_linux "$root/build/dist" ON)
fi
check_version "$linux_bin"
work="$root/build/dist/package"
rm -rf "$work"
mkdir -p "$work" "$out"
deb=$(bash "$root/packaging/deb/build.sh" "$root" "$version" "$linux_bin" "$work/deb" "$out")
if [[ -n "$deb_only" ]]; then
  echo "$deb"
  exit 0
fi

again=$(build_linux "$root/build/dist-again" OFF)
cmp -s "$linux_bin" "$again" ||
  die "the binaries built in build/dist and build/dist-again differ: the build is not reproducible"
mkdir -p "$work/again"
again_deb=$(bash "$root/packaging/deb/build.sh" "$root" "$version" "$again" "$work/deb-again" "$work/again")
cmp -s "$deb" "$again_deb" || die "the .deb packed twice, from the two binaries, differs: the package is not reproducible"
echo "dist: reproducible: the binary and the .deb are the same from build/dist and build/dist-again" >&2
bash "$root/packaging/deb/lint.sh" "$deb"

# The Linux archive: the stripped binary, its man page, completions, notices and a README.
name="linkvetter-$version-linux-x86_64"
tree="$work/tar/$name"
mkdir -p "$tree/completion"
strip --strip-all --remove-section=.comment -o "$tree/linkvetter" "$linux_bin"
cp "$root/packaging/linkvetter.1" "$tree/"
cp "$root"/packaging/completion/{linkvetter.bash,_linkvetter,linkvetter.fish} "$tree/completion/"
"$linux_bin" --license > "$tree/NOTICES"
cp "$root/packaging/archive/README.linux" "$tree/README"
chmod -R u=rwX,go=rX "$tree"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" --format=gnu \
  -C "$work/tar" -cf - "$name" | gzip -9n > "$out/$name.tar.gz"

# The Windows zip: the statically linked release build and its notices, written by the .exe itself
# under Wine from an empty folder, which also shows that it starts with nothing beside it.
bash "$root/scripts/bootstrap.sh" windows
prefix=$(bash "$root/scripts/windows-deps.sh" | tail -n 1)
key=$(basename "$prefix")
win="$root/build/dist-windows-$key"
for old in "$root"/build/dist-windows-*; do
  [[ -d "$old" && "$old" != "$win" ]] && rm -rf "$old"
done
flags="-ffile-prefix-map=$root/= -ffile-prefix-map=$win/="
cmake -S "$root" -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DLV_WIN_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DLV_TESTS=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-Wl,--no-insert-timestamp" >/dev/null
quietly "$win/build.log" cmake --build "$win" --target linkvetter -j "$jobs"
grep -qF "$root" "$win/src/cmd/linkvetter/linkvetter.exe" &&
  die "$win/src/cmd/linkvetter/linkvetter.exe holds a path of the build machine: the build is not reproducible elsewhere"
name="linkvetter-$version-windows-x86_64"
tree="$work/zip/$name"
mkdir -p "$tree"
x86_64-w64-mingw32-strip --strip-all -o "$tree/linkvetter.exe" "$win/src/cmd/linkvetter/linkvetter.exe"
export WINEPREFIX="${LV_WINEPREFIX:-${LV_WIN_CACHE:-$HOME/.cache/linkvetter-win}/wineprefix}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
[[ -f "$WINEPREFIX/system.reg" ]] || /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
(cd "$tree" && check_version /usr/lib/wine/wine64 ./linkvetter.exe)
(cd "$tree" && /usr/lib/wine/wine64 ./linkvetter.exe --license) > "$work/zip/NOTICES"
cp "$work/zip/NOTICES" "$tree/NOTICES.txt"
cp "$root/packaging/archive/README.windows" "$tree/README.txt"
chmod -R u=rwX,go=rX "$tree"
settle "$work/zip"
rm -f "$out/$name.zip"
(cd "$work/zip" && find "$name" -print | sort | zip -X -D -9 -q "$out/$name.zip" -@)

names=("linkvetter_${version}_amd64.deb" "linkvetter-$version-linux-x86_64.tar.gz" "$name.zip")
(cd "$out" && sha256sum "${names[@]}" > SHA256SUMS)
echo "dist: written to $out:" >&2
(cd "$out" && ls -l "${names[@]}" SHA256SUMS) >&2
