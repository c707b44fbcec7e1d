#!/usr/bin/env bash
# Holds the .deb to lintian: no error and no warning. An override, if one is ever needed, goes in
# packaging/deb/lintian-overrides with its reason on the line above it.
#   lint.sh <package.deb>
set -euo pipefail

command -v lintian >/dev/null || { echo "dist: lintian is missing: run scripts/bootstrap.sh test" >&2; exit 1; }
# Lintian warns on its standard error when it runs as root; its findings go to standard output.
if ! findings=$(lintian --fail-on error,warning --display-info "$1" 2>/dev/null); then
  echo "dist: lintian finds fault with $1:" >&2
  echo "${findings:-(lintian itself failed; run it by hand to see why)}" >&2
  exit 1
fi
[[ -z "$findings" ]] || echo "$findings" >&2
echo "dist: lintian: no error and no warning in $(basename "$1")" >&2
