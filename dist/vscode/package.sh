#!/usr/bin/env bash
# Packs the extension into a .vsix with the npm registry's packager (npm ci in this folder brings it):
# a copy of the folder with the project's version, so that the sources keep none of their own.
#   package.sh VERSION OUT.vsix
set -euo pipefail
here=$(dirname "$(realpath "$0")")
version=$1
out=$(realpath -m "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here"/. "$work/"
rm -rf "$work/node_modules" "$work/package.sh"
(cd "$work" && npm pkg set version="$version" >/dev/null &&
    node "$here/node_modules/@vscode/vsce/vsce" package --no-dependencies --skip-license \
        --allow-missing-repository --out "$out" >/dev/null)
