#!/usr/bin/env bash
# Builds the libraries linkvetter links for Windows (MinGW-w64, static) from Debian's own source
# packages into one prefix, and prints that prefix's path as the last line of its output.
#
# The prefix lives in a fixed folder outside the checkout, named by a key made of the Debian versions
# of the sources and the compiler and a hash of this script and the toolchain file, so a second run
# with nothing changed costs nothing. The .pc files inside hold absolute paths: the folder is used where
# it was built. LV_WIN_CACHE moves the cache root (default ~/.cache/linkvetter-win).
#   windows-deps.sh           build what is missing, print the prefix
#   windows-deps.sh --key     print the key only
set -Eeuo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
toolchain="$root/cmake/mingw-w64.cmake"
cache="${LV_WIN_CACHE:-$HOME/.cache/linkvetter-win}"
jobs="${JOBS:-$(nproc)}"

# Source package <- the installed binary package whose version names the source we build.
declare -A binary_of=(
  [openssl]=libssl-dev [re2]=libre2-dev [utf8proc]=libutf8proc-dev [fmtlib]=libfmt-dev
  [rapidjson]=rapidjson-dev [curl]=libcurl4-openssl-dev [googletest]=googletest
)
order=(fmtlib rapidjson utf8proc re2 googletest openssl curl)  # the key's order; the lanes below build them

version_of() { dpkg-query -W -f='${source:Version}' "${binary_of[$1]}"; }
compiler_version() { dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix; }

versions() {
  for p in "${order[@]}"; do echo "$p $(version_of "$p")"; done
  echo "g++-mingw-w64-x86-64-posix $(compiler_version)"
}

compute_key() {
  local digest
  digest=$( { versions; cat "${BASH_SOURCE[0]}" "$toolchain"; } | sha256sum | cut -c1-16)
  echo "deps-$digest"
}

# Messages go to the caller's standard error even while a step's output goes to its log.
exec 3>&2
log() { echo "windows-deps: $*" >&3; }

# apt-get source needs a deb-src entry; add one mirroring the binary entries when there is none.
ensure_deb_src() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then return 0; fi
  [[ $(id -u) -eq 0 ]] || { log "no deb-src entry and adding one needs root"; exit 1; }
  local f=/etc/apt/sources.list.d/debian.sources
  [[ -f "$f" ]] || { log "no $f to derive a deb-src entry from"; exit 1; }
  sed 's/^Types: deb$/Types: deb-src/' "$f" > /etc/apt/sources.list.d/linkvetter-deb-src.sources
  apt-get update -qq
}

# Unpacks source package $1 (version $2) into folder $3. The security update's source may be missing
# from the mirror: then the other versions the index offers are tried, newest first.
fetch_source() {
  local pkg=$1 want=$2 dest=$3 downloads="$cache/sources"
  mkdir -p "$downloads"
  local candidates=("$want")
  mapfile -t -O 1 candidates < <(apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -urV | grep -vxF "$want")
  local v dsc
  for v in "${candidates[@]}"; do
    dsc="$downloads/${pkg}_${v#*:}.dsc"
    if [[ ! -f "$dsc" ]]; then
      (cd "$downloads" && apt-get source -qq --download-only "$pkg=$v" >/dev/null 2>&1) || continue
    fi
    [[ "$v" == "$want" ]] || log "$pkg $want: source missing, building $v instead"
    rm -rf "$dest"
    dpkg-source -x --no-check "$dsc" "$dest" >/dev/null
    echo "$pkg $v" >> "$prefix/share/linkvetter-deps.txt"
    return 0
  done
  log "$pkg: no source could be fetched"
  exit 1
}

cmake_build() { # <source dir> <build dir> [cmake options...]
  local src=$1 bld=$2
  shift 2
  cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DLV_WIN_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$bld" -j "$jobs" >/dev/null
  cmake --install "$bld" >/dev/null
}

write_pc() { # <name> <description> <version> <cflags> <libs>
  cat > "$prefix/lib/pkgconfig/$1.pc" <<EOF
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: $1
Description: $2
Version: $3
Cflags: -I\${includedir} $4
Libs: -L\${libdir} $5
EOF
}

build_fmtlib() {
  fetch_source fmtlib "$1" "$work/fmt"
  cmake_build "$work/fmt" "$work/fmt-build" -DFMT_DOC=OFF -DFMT_TEST=OFF
}

build_rapidjson() {
  fetch_source rapidjson "$1" "$work/rapidjson"
  cp -r "$work/rapidjson/include/rapidjson" "$prefix/include/"
  write_pc RapidJSON "RapidJSON headers" "${1%%+*}" "" ""
}

build_utf8proc() {
  fetch_source utf8proc "$1" "$work/utf8proc"
  cmake_build "$work/utf8proc" "$work/utf8proc-build" -DUTF8PROC_ENABLE_TESTING=OFF
  # The installed .pc (if any) names the DLL export macro; the static library needs this one.
  write_pc libutf8proc "Unicode processing library" "${1%%-*}" "-DUTF8PROC_STATIC" "-lutf8proc"
}

build_re2() {
  fetch_source re2 "$1" "$work/re2"
  # The Debian source leaves out the generated Unicode tables; they are made from unicode-data.
  make -C "$work/re2" REBUILD_TABLES=1 re2/perl_groups.cc re2/unicode_casefold.cc re2/unicode_groups.cc >/dev/null
  cmake_build "$work/re2" "$work/re2-build" -DRE2_BUILD_TESTING=OFF
  write_pc re2 "RE2 regular expressions" "${1%%+*}" "" "-lre2"
}

build_googletest() {
  # Debian ships GoogleTest as source; it is built for Windows as it stands.
  cp -r /usr/src/googletest "$work/googletest"
  echo "googletest $1" >> "$prefix/share/linkvetter-deps.txt"
  cmake_build "$work/googletest" "$work/googletest-build" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_openssl() {
  fetch_source openssl "$1" "$work/openssl"
  (cd "$work/openssl" &&
    ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- --prefix="$prefix" --libdir=lib \
      no-shared no-tests no-module no-legacy no-engine >/dev/null &&
    make -j "$jobs" build_libs >/dev/null && make install_dev >/dev/null)
}

build_curl() {
  fetch_source curl "$1" "$work/curl"
  cmake_build "$work/curl" "$work/curl-build" -DHTTP_ONLY=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_USE_OPENSSL=ON -DOPENSSL_ROOT_DIR="$prefix" -DCURL_ZLIB=OFF -DUSE_LIBIDN2=OFF \
    -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
    -DENABLE_MANUAL=OFF -DCURL_DISABLE_LDAP=ON -DCURL_CA_FALLBACK=OFF -DPICKY_COMPILER=OFF
  # Linked statically: the import macro off, and what libssl and libcrypto need from Windows.
  write_pc libcurl "The multiprotocol file transfer library" "${1%%-*}" "-DCURL_STATICLIB" \
    "-lcurl -lssl -lcrypto -lws2_32 -lgdi32 -lcrypt32 -lbcrypt -lsecur32 -ladvapi32"
}

key=$(compute_key)
if [[ "${1:-}" == "--key" ]]; then echo "$key"; exit 0; fi
prefix="$cache/$key"
if [[ -f "$prefix/.complete" ]]; then echo "$prefix"; exit 0; fi
# One build per key at a time: a second run waits for the first and then finds the prefix complete.
mkdir -p "$cache"
exec 4>"$cache/$key.lock"
flock 4
if [[ -f "$prefix/.complete" ]]; then echo "$prefix"; exit 0; fi

for tool in x86_64-w64-mingw32-g++-posix dpkg-source cmake ninja perl python3; do
  command -v "$tool" >/dev/null || { log "$tool is missing: run scripts/bootstrap.sh windows"; exit 1; }
done
[[ -d /usr/share/unicode ]] || { log "unicode-data is missing: run scripts/bootstrap.sh windows"; exit 1; }
ensure_deb_src

log "building into $prefix"
work="$cache/$key.work"
rm -rf "$prefix" "$work"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/share" "$work"
export LV_WIN_PREFIX="$prefix"
# Two lanes side by side: OpenSSL and then curl (which needs it), and the small libraries. The
# configure steps run on one core, so the lanes fill each other's idle time. In a lane the first
# failing step ends it, with the end of that step's log.
lane() {
  trap 'rc=$?; if ((rc)); then log "failed; the end of $step_log:"; tail -n 30 "$step_log" >&3; fi' EXIT
  local p start
  for p in "$@"; do
    start=$SECONDS
    step_log="$work/$p.log"
    "build_$p" "$(version_of "$p")" >"$step_log" 2>&1
    log "$p done in $((SECONDS - start)) s"
  done
}
( lane openssl curl ) &
tls_lane=$!
( lane fmtlib rapidjson utf8proc re2 googletest ) &
small_lane=$!
failed=0
wait "$tls_lane" || failed=1
wait "$small_lane" || failed=1
((failed == 0)) || exit 1
rm -rf "$work"
versions > "$prefix/share/linkvetter-key.txt"
touch "$prefix/.complete"
echo "$prefix"
