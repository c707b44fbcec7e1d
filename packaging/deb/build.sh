#!/usr/bin/env bash
# Builds the Debian package from a release binary: stages the installed tree, writes the control
# files, and packs it with dpkg-deb. Called by scripts/dist.sh, which sets SOURCE_DATE_EPOCH.
#   build.sh <source tree> <version> <binary> <work folder> <out folder>; prints the .deb's path
set -euo pipefail

root=$1 version=$2 binary=$3 work=$4 out=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${SOURCE_DATE_EPOCH:?is set by scripts/dist.sh}"
maintainer=$(sed -n 's/^Maintainer: //p' "$here/control.in")

stage="$work/root"
rm -rf "$work"
mkdir -p "$stage/DEBIAN"
doc="$stage/usr/share/doc/linkvetter"
install -D -m 0755 "$binary" "$stage/usr/bin/linkvetter"
strip --strip-all --remove-section=.comment "$stage/usr/bin/linkvetter"
install -d "$stage/usr/share/man/man1" "$doc"
gzip -9n < "$root/packaging/linkvetter.1" > "$stage/usr/share/man/man1/linkvetter.1.gz"
install -D -m 0644 "$root/packaging/completion/linkvetter.bash" "$stage/usr/share/bash-completion/completions/linkvetter"
install -D -m 0644 "$root/packaging/completion/_linkvetter" "$stage/usr/share/zsh/vendor-completions/_linkvetter"
install -D -m 0644 "$root/packaging/completion/linkvetter.fish" "$stage/usr/share/fish/vendor_completions.d/linkvetter.fish"
# The copyright file comes from what --license prints: the licence and the declared code of others.
python3 "$here/copyright.py" "$root/src/cmd/linkvetter/contained.txt" > "$doc/copyright"
python3 "$here/changelog.py" "$root/CHANGELOG.md" "$version" "$maintainer" | gzip -9n > "$doc/changelog.gz"
if [[ -f "$here/lintian-overrides" ]]; then
  install -D -m 0644 "$here/lintian-overrides" "$stage/usr/share/lintian/overrides/linkvetter"
fi
find "$stage" -type d -exec chmod 0755 {} +
find "$stage/usr" -type f ! -path "$stage/usr/bin/*" -exec chmod 0644 {} +

# dpkg-shlibdeps reads the package names from a debian/control beside it.
shlibs="$work/shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: linkvetter\n\nPackage: linkvetter\nArchitecture: amd64\n' > "$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O -e "$stage/usr/bin/linkvetter" 2>"$work/shlibdeps.log" |
  sed -n 's/^shlibs:Depends=//p')
[[ -n "$depends" ]] || { cat "$work/shlibdeps.log" >&2; echo "dist: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

# Installed-Size as dpkg-gencontrol counts it: each file's size in KiB rounded up, one per folder.
size=$(find "$stage/usr" -printf '%y %s\n' | awk '$1 == "d" { n += 1 } $1 != "d" { n += int(($2 + 1023) / 1024) } END { print n }')
sed -e "s/@VERSION@/$version/" -e "s/@DEPENDS@/$depends/" -e "s/@SIZE@/$size/" "$here/control.in" > "$stage/DEBIAN/control"
(cd "$stage" && find usr -type f | LC_ALL=C sort | xargs md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

deb="$out/linkvetter_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
