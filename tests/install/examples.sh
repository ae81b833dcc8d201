#!/usr/bin/env bash
# Runs every bundled example through `pas86 --run` of an installed tool chain, each in a folder of its
# own, with the example's .in as the keyboard, and compares the screen with its .out byte for byte.
#   examples.sh EXAMPLES_DIR COMMAND...    COMMAND runs pas86: its path, or "wine .../pas86.exe"
set -u
examples=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
found=0
for source in "$examples"/*.pas; do
    name=$(basename "$source" .pas)
    [ -f "$examples/$name.out" ] || continue
    found=1
    input=$examples/$name.in
    [ -f "$input" ] || input=/dev/null
    mkdir "$work/$name"
    (cd "$work/$name" && "$@" --run "$source" <"$input" >screen 2>errors)
    rc=$?
    if [ $rc -ne 0 ]; then
        echo "FAIL $name: exit code $rc: $(cat "$work/$name/errors")"
        failed=1
    elif ! cmp -s "$work/$name/screen" "$examples/$name.out"; then
        echo "FAIL $name: the screen differs from $name.out:"
        diff <(iconv -f cp866 -t utf-8 "$examples/$name.out") <(iconv -f cp866 -t utf-8 "$work/$name/screen")
        failed=1
    else
        echo "ok   $name"
    fi
done
if [ $found -eq 0 ]; then
    echo "FAIL no example with an .out file in $examples"
    exit 1
fi
exit $failed
