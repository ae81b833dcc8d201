#!/usr/bin/env bash
# Capstone for dos86.exe --trace: the source of Debian's own capstone package (the version of the
# libcapstone-dev that the Linux dos86 links, when that is installed), cross-built with mingw-w64 as a
# static library of the x86 disassembler alone, installed into DIR/prefix (include/, lib/ and the
# licences the zip carries in share/). Once there, the prefix is used as it is.
#   capstone.sh DIR   exit code 0 when DIR/prefix holds Capstone, 1 with the reason on standard error
# apt-get source needs Debian's source indexes: where the machine's apt lists only binary packages, a
# deb-src entry for the same archives is added beside them (as root) and the indexes updated once.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
dir=$(realpath -m "$1")
prefix=$dir/prefix
[ -f "$prefix/lib/libcapstone.a" ] && [ -f "$prefix/include/capstone/capstone.h" ] && exit 0

fail() {
    echo "capstone.sh: $*" >&2
    exit 1
}
sources=/etc/apt/sources.list.d/debian.sources
own_sources=/etc/apt/sources.list.d/pas86-src.sources

command -v apt-get >/dev/null && command -v dpkg-source >/dev/null || fail "no apt-get or dpkg-source here"
if [ -z "$(apt-cache showsrc capstone 2>/dev/null)" ]; then
    [ "$(id -u)" -eq 0 ] || fail "apt has no source packages, and adding them needs root"
    [ -f "$sources" ] || fail "no $sources to take Debian's archives from"
    # The same stanzas, for source packages.
    sed 's/^Types:.*/Types: deb-src/' "$sources" >"$own_sources"
    apt-get update -qq >/dev/null 2>&1 || fail "apt-get update failed"
    [ -n "$(apt-cache showsrc capstone 2>/dev/null)" ] || fail "Debian's archives offer no capstone source"
fi

# The version of the Linux build's Capstone, so that both traces come from one disassembler.
package=capstone
version=$(dpkg-query -W -f='${source:Version}' libcapstone-dev 2>/dev/null || true)
[ -n "$version" ] && package=capstone=$version

rm -rf "$dir/source" "$dir/build" "$prefix"
mkdir -p "$dir/source"
log=$dir/capstone.log
# That version, or Debian's newest where the archives no longer hold it.
(cd "$dir/source" && { apt-get source -qq "$package" || apt-get source -qq capstone; }) >"$log" 2>&1 ||
    fail "apt-get source capstone failed (see $log)"
tree=$(find "$dir/source" -mindepth 2 -maxdepth 2 -name CMakeLists.txt -printf '%h\n' -quit)
[ -n "$tree" ] || fail "the capstone source has no CMakeLists.txt"
{
    cmake -S "$tree" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCAPSTONE_ARCHITECTURE_DEFAULT=OFF -DCAPSTONE_X86_SUPPORT=ON \
        -DCAPSTONE_BUILD_SHARED=OFF -DCAPSTONE_BUILD_STATIC=ON -DCAPSTONE_BUILD_TESTS=OFF \
        -DCAPSTONE_BUILD_CSTOOL=OFF &&
        cmake --build "$dir/build" -j "${JOBS:-4}" && cmake --install "$dir/build"
} >>"$log" 2>&1 || {
    rm -rf "$prefix"
    fail "the Windows build of Capstone failed (see $log)"
}
mkdir -p "$prefix/share/capstone"
cp "$tree"/LICENSE*.TXT "$prefix/share/capstone/"
