#!/usr/bin/env bash
# Installed, it works: builds the .deb as `make dist` does (scripts/dist.sh --deb), holds it to
# lintian, installs it with the machine's own dpkg, runs the installed program, reads its manual page,
# diagnoses a loopback server started here, then purges the package and checks that nothing it
# shipped is left. The machine is restored however the test ends. Installing needs root: the test
# skips (77) otherwise, and fails instead when LV_LAB_REQUIRED=1 is set (CI).
#   install.sh <source tree>
set -euo pipefail

root=$1
skip=77

cannot_run() {
  if [[ -n "${LV_LAB_REQUIRED:-}" && "${LV_LAB_REQUIRED}" != "0" ]]; then
    echo "install: it could not run ($1), and LV_LAB_REQUIRED asks for every test to run"
    exit 1
  fi
  echo "install: skipped: $1"
  exit "$skip"
}
fail() { echo "install: $*" >&2; exit 1; }

[[ $(id -u) -eq 0 ]] || cannot_run "installing a package needs root"
for tool in dpkg-deb dpkg-shlibdeps lintian man python3 strip; do
  command -v "$tool" >/dev/null || cannot_run "$tool is missing: run scripts/bootstrap.sh test"
done
status=$(dpkg-query -W -f='${db:Status-Status}' linkvetter 2>/dev/null || true)
[[ -z "$status" || "$status" == not-installed ]] ||
  cannot_run "a linkvetter package is on this machine already ($status), and this test would replace and then purge it"

work=$(mktemp -d)
installed=""
server=""
restore() {
  if [[ -n "$server" ]]; then kill "$server" 2>/dev/null || true; fi
  if [[ -n "$installed" ]]; then dpkg --purge linkvetter >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap restore EXIT

# make test builds the release program once, with warnings as errors, before the tests run (the
# release check); the package is made from that one rather than from a second release build.
checked="$root/build/release-check/src/cmd/linkvetter/linkvetter"
if [[ -x "$checked" ]]; then export LV_DIST_BINARY=$checked; fi
deb=$(bash "$root/scripts/dist.sh" --deb "$work/out" | tail -n 1)
bash "$root/packaging/deb/lint.sh" "$deb"
version=$(dpkg-deb -f "$deb" Version)

installed=1
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i $deb failed"; }
dpkg -L linkvetter | grep -vx '/.' > "$work/shipped"

[[ "$(command -v linkvetter)" == /usr/bin/linkvetter ]] || fail "linkvetter is not found on PATH at /usr/bin"
first=$(linkvetter --version | head -n 1)
[[ "$first" == "linkvetter: $version" ]] || fail "linkvetter --version says \"$first\", the package is $version"

page=$(MANWIDTH=80 man -P cat -l /usr/share/man/man1/linkvetter.1.gz 2>"$work/man.log") ||
  { cat "$work/man.log" >&2; fail "man -l cannot show the installed manual page"; }
grep -q linkvetter <<<"$page" || fail "the installed manual page does not name linkvetter"

# A diagnosis of a loopback HTTP server, in a clean environment so that no proxy setting of the
# machine's applies. An http:// address gives name resolution, TLS and trust nothing to check, so the
# documented end is 5 (something could not be assessed), with the connection itself made in L3.
mkdir -p "$work/site" "$work/home"
exec {listening}< <(exec python3 -u -m http.server --bind 127.0.0.1 --directory "$work/site" 0 2>"$work/server.log")
server=$!
read -r -t 15 -u "$listening" line || fail "the loopback server did not start: $(cat "$work/server.log")"
port=$(sed -n 's/^Serving HTTP on 127\.0\.0\.1 port \([0-9]*\) .*/\1/p' <<<"$line")
[[ -n "$port" ]] || fail "the loopback server said \"$line\", not its port"
rc=0
env -i PATH=/usr/bin:/bin HOME="$work/home" timeout 90 linkvetter "http://127.0.0.1:$port/" --json --timeout 60 \
  >"$work/report.json" 2>"$work/stderr.txt" || rc=$?
((rc == 5)) || { cat "$work/report.json" "$work/stderr.txt" >&2; fail "the diagnosis of http://127.0.0.1:$port/ ended with $rc, not 5"; }
statuses=$(python3 -c 'import json, sys; print(" ".join(l["id"] + "=" + l["status"] for l in json.load(sys.stdin)["layers"]))' \
  <"$work/report.json")
want="L0=PASS L1=UNKNOWN L2=PASS L3=PASS L4=UNKNOWN L5=UNKNOWN"
[[ "$statuses" == "$want" ]] || fail "the diagnosis of the loopback server found $statuses, not $want"

dpkg --purge linkvetter >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge linkvetter failed"; }
installed=""
# Files must all be gone; a folder may stay only while another package owns it.
left=()
while read -r path; do
  if [[ -d "$path" && ! -L "$path" ]]; then
    dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path")
  elif [[ -e "$path" || -L "$path" ]]; then
    left+=("$path")
  fi
done < "$work/shipped"
((${#left[@]} == 0)) || fail "left behind after dpkg --purge: ${left[*]}"
echo "install: linkvetter $version installed, ran, and was purged without a trace ($(wc -l < "$work/shipped") paths)"
