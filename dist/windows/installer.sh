#!/usr/bin/env bash
# Writes the Windows installer BUILD/pas86-VERSION-setup.exe with makensis from the Windows build BUILD:
# the tree that `cmake --install` makes of it, and the explorer page when one is given and there.
#   installer.sh BUILD [EXPLORER_PAGE]
set -euo pipefail
build=$(realpath "$1")
page=${2:-}
here=$(dirname "$(realpath "$0")")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
root=$build/setup-root
rm -rf "$root"
cmake --install "$build" --prefix "$root" --strip >/dev/null
options=(-V2 -INPUTCHARSET UTF8 "-DVERSION=$version" "-DROOT=$root" "-DOUT=$build/pas86-$version-setup.exe")
[ -n "$page" ] && [ -f "$page" ] && options+=("-DEXPLORER=$(realpath "$page")")
makensis "${options[@]}" "$here/installer.nsi"
