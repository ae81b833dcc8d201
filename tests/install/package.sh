#!/usr/bin/env bash
# The Debian package: its control fields, and its tree unpacked into a scratch root as dpkg would
# install it, checked and run by tree.sh.
#   package.sh PACKAGE.deb VERSION
set -u
deb=$1
version=$2
here=$(dirname "$(realpath "$0")")
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

[ -f "$deb" ] || {
    echo "FAIL no package $deb"
    exit 1
}
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = pas86 ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = devel ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# The shared libraries the executables link come from dpkg-shlibdeps.
depends=$(field Depends)
for library in libc6 libstdc++6; do
    [[ $depends == *"$library "* ]] || fail "Depends: $depends lacks $library"
done
echo "Depends: $depends"
# Nothing outside /usr, as a package of ordinary programs.
outside=$(dpkg-deb --contents "$deb" | awk '{print $6}' | grep -v '^\./usr/\|^\./$')
[ -z "$outside" ] || fail "files outside /usr: $outside"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
"$here/tree.sh" "$root/usr" || failed=1
exit $failed
