#!/usr/bin/env bash
# The Windows zip under wine, headless: wine runs the console programs with pipes for their standard
# streams, in a private prefix, without a display.
#   windows.sh setup BUILD ZIP WORK [MAN]
#                                     brings the Windows build BUILD, its zip ZIP and its installer up to
#                                     date (with the manual pages of the native build's folder MAN as
#                                     text), unpacks the zip into WORK/zip, copies the installer to
#                                     WORK/setup.exe and makes the prefix WORK/wine
#   windows.sh check WORK VERSION NATIVE_PAS86 NATIVE_ASM86 NATIVE_DOS86 EXAMPLES_DIR PROGRAM...
#                                     the zip holds the programs named (pas86, and dos86 and asm86 as far
#                                     as they build for Windows) with the version; pas86.exe against the
#                                     native pas86 on the examples, a dialogue and errors; dos86.exe runs
#                                     the examples' executables as made natively and prints their .out,
#                                     and its --trace writes the native dos86's trace;
#                                     asm86.exe writes the native asm86's bytes; and with all three, the
#                                     examples run through pas86.exe --run print their .out; pas86.exe
#                                     --grade and --similar print and write what pas86 does, in folders
#                                     with Cyrillic names too and with a program that runs past --time;
#                                     an interrupt ends --grade with its children and scratch folder; the
#                                     manual pages are text files in docs; the installer installs
#                                     silently, pas86 --run works through the PATH from another folder,
#                                     and the silent uninstall leaves nothing of it
#   windows.sh cleanup WORK           ends the prefix's wine server
set -u
here=$(dirname "$(realpath "$0")")
mode=$1
shift

use_prefix() {
    export WINEPREFIX=$1/wine WINEDEBUG=-all WINEARCH=win64
    # No Mono or Gecko: console programs need neither, and their installers would ask.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
}

case $mode in
setup)
    build=$1
    zip=$2
    work=$(realpath -m "$3")
    man=${4:-}
    # The zip is compared with the native build under test, so it is made from the same sources and
    # carries that build's manual pages.
    [ -f "$build/CMakeCache.txt" ] || {
        echo "FAIL no Windows build in $build (./build.sh windows makes it)"
        exit 1
    }
    if ! { { [ -z "$man" ] || cmake -DPAS86_MANUAL_PAGES="$man" "$build"; } && cmake --build "$build" -j 4 &&
        (cd "$build" && cpack -G ZIP) &&
        "$here/../../dist/windows/installer.sh" "$build"; } >"$work.build.log" 2>&1; then
        echo "FAIL the Windows build:"
        cat "$work.build.log"
        exit 1
    fi
    rm -rf "$work/zip"
    mkdir -p "$work/zip"
    cp "$build"/pas86-*-setup.exe "$work/setup.exe" || exit 1
    (cd "$work/zip" && cmake -E tar xf "$zip") || exit 1
    use_prefix "$work"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        start=$(date +%s%N)
        wineboot --init </dev/null >"$work/wineboot.log" 2>&1
        wineserver --wait
        echo "wineboot: $((($(date +%s%N) - start) / 1000000)) ms"
    fi
    [ -f "$WINEPREFIX/system.reg" ] || {
        echo "FAIL wineboot made no prefix:"
        cat "$work/wineboot.log"
        exit 1
    }
    exit 0
    ;;
cleanup)
    use_prefix "$(realpath "$1")"
    wineserver --kill 2>/dev/null
    exit 0
    ;;
check) ;;
*)
    echo "usage: windows.sh setup|check|cleanup ..." >&2
    exit 2
    ;;
esac

work=$(realpath "$1")
version=$2
native=$(realpath "$3")
native_asm86=$(realpath "$4")
native_dos86=$(realpath "$5")
examples=$(realpath "$6")
shift 6
tools=("$@")
has() { [[ " ${tools[*]} " == *" $1 "* ]]; }
use_prefix "$work"
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

folder=$work/zip/pas86-$version-windows
for file in README.txt examples/hello.pas examples/hello.out "${tools[@]/%/.exe}"; do
    [ -f "$folder/$file" ] || fail "the zip has no $file"
done
for tool in "${tools[@]}"; do
    got=$(wine "$folder/$tool.exe" --version </dev/null | tr -d '\r')
    [ "$got" = "$tool $version" ] || fail "$tool.exe --version: '$got'"
done

# The manual pages, English in docs and Russian in docs\ru, as text that Notepad shows as the page reads:
# UTF-8 with its byte order mark, CR LF line ends, no overstruck bold or underlining, and the page's
# first section.
pages=()
for tool in "${tools[@]}"; do pages+=("docs/$tool.txt" "docs/ru/$tool.txt"); done
page_text() { # file heading tool
    local file=$1 heading=$2 tool=$3
    [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$file has no UTF-8 byte order mark"
    [ "$(grep -c $'\r$' "$file")" = "$(wc -l <"$file")" ] || fail "$file has lines without CR LF"
    ! grep -q $'[\b\x1b]' "$file" || fail "$file holds backspaces or escapes"
    grep -q "^$heading"$'\r$' "$file" && grep -q "^ *$tool  *- " "$file" || fail "$file has no $heading of $tool"
}
for tool in "${tools[@]}"; do
    #        page                 its first section
    for page in "docs/$tool.txt:NAME" "docs/ru/$tool.txt:ИМЯ"; do
        file=$folder/${page%%:*}
        if [ -f "$file" ]; then page_text "$file" "${page#*:}" "$tool"; else fail "the zip has no ${page%%:*}"; fi
    done
done

# One compile by pas86.exe and by the native pas86, each in a folder of its own with the same source
# and keyboard: the same exit code, console (line ends aside: the Windows console's are CR LF) and
# files, byte for byte.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
compare() { # name source-file keyboard-text [argument]
    local name=$1 source=$2 keys=$3
    shift 3
    local side
    for side in windows native; do
        mkdir -p "$scratch/$name/$side"
        [ -n "$source" ] && cp "$source" "$scratch/$name/$side/prog.pas"
        (
            cd "$scratch/$name/$side" || exit 1
            if [ $side = windows ]; then
                printf %b "$keys" | wine "$folder/pas86.exe" "$@" >.console 2>.errors
            else
                printf %b "$keys" | "$native" "$@" >.console 2>.errors
            fi
            echo $? >.rc
            tr -d '\r' <.console >.console-lines
            rm .console
        )
    done
    if ! diff -r "$scratch/$name/native" "$scratch/$name/windows" >"$scratch/$name.diff"; then
        fail "$name: pas86.exe differs from pas86:"
        cat "$scratch/$name.diff"
    else
        echo "ok   $name (exit code $(cat "$scratch/$name/native/.rc"))"
    fi
}

for source in "$examples"/*.pas; do
    compare "$(basename "$source" .pas)" "$source" "" prog.pas
done
printf 'PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n  a := 1 @ 2;\r\nEND.\r\n' >"$scratch/lexical.pas"
printf 'PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n  a := ;\r\nEND.\r\n' >"$scratch/syntax.pas"
# Nesting far deeper than a default thread stack holds: the compiler's own large stack.
{
    printf 'PROGRAM p;\r\nVAR a : INTEGER;\r\nBEGIN\r\n'
    yes $'IF a < 1 THEN BEGIN\r' | head -n 20000
    printf 'a := 1;\r\n'
    yes $'END;\r' | head -n 20000
    printf 'END.\r\n'
} >"$scratch/deep.pas"
#       name             source                  keyboard         arguments
compare dialogue         "$examples/sum.pas"     'prog.pas\n\n\n'
compare lexical-error    "$scratch/lexical.pas"  ''               prog.pas
compare syntax-error     "$scratch/syntax.pas"   ''               prog.pas
compare missing-file     ""                      ''               absent.pas
compare dialogue-error   "$scratch/syntax.pas"   'prog.pas\n\n\n'
compare deep-nesting     "$scratch/deep.pas"     ''               prog.pas
for name in lexical-error syntax-error missing-file; do
    [ "$(cat "$scratch/$name/windows/.rc")" = 1 ] || fail "$name: exit code $(cat "$scratch/$name/windows/.rc")"
done

# Grading and copy detection by pas86.exe and by the native pas86 on a folder of programs and test cases,
# each in a copy of its own: the same exit code, console (line ends aside) and CSV report, byte for byte;
# the compiles run as children in scratch folders under %TEMP%, and none is left there.
temp=$(winepath -u "$(wine cmd /c echo %TEMP% </dev/null | tr -d '\r')" 2>/dev/null)
[ -d "$temp" ] || fail "no %TEMP% folder in the prefix: '$temp'"
# What an earlier check that failed may have left there would be taken for this one's.
rm -rf "$temp"/pas86-*
batch() { # name folder argument...
    local name=$1 from=$2 side
    shift 2
    for side in windows native; do
        mkdir -p "$scratch/$name"
        cp -r "$from" "$scratch/$name/$side"
        (
            cd "$scratch/$name/$side" || exit 1
            if [ $side = windows ]; then
                wine "$folder/pas86.exe" "$@" </dev/null >.console 2>.errors
            else
                "$native" "$@" </dev/null >.console 2>.errors
            fi
            echo $? >.rc
            tr -d '\r' <.console >.console-lines
            rm .console
        )
    done
    if ! diff -r "$scratch/$name/native" "$scratch/$name/windows" >"$scratch/$name.diff"; then
        fail "$name: pas86.exe differs from pas86:"
        cat "$scratch/$name.diff"
    elif [ -n "$(find "$temp" -maxdepth 1 -name 'pas86-*' -print -quit)" ]; then
        fail "$name: pas86.exe left a scratch folder in $temp"
    else
        echo "ok   $name (exit code $(cat "$scratch/$name/native/.rc"))"
    fi
}
# examples/grading as a teacher names it in Russian: the folder, its test cases, programs and report.
russian=$scratch/russian
cp -r "$examples/grading" "$russian"
mv "$russian/tests" "$russian/тесты"
for file in тесты/three.in:тесты/три.in тесты/three.out:тесты/три.out anna.pas:анна.pas vera.pas:вера.pas; do
    mv "$russian/${file%%:*}" "$russian/${file#*:}"
done
# A program that runs far longer than the time given to each case.
forever=$scratch/forever
mkdir -p "$forever"
cp -r "$examples/grading/tests" "$forever/tests"
printf '%s\r\n' 'PROGRAM forever;' 'VAR i, j : INTEGER;' 'BEGIN' '  FOR i := 1 TO 30000 DO BEGIN' \
    '    FOR j := 1 TO 30000 DO BEGIN' "      WRITE('');" '    END;' '  END;' 'END.' >"$forever/forever.pas"
#     name            folder                arguments
batch grade           "$examples/grading"   --grade --report=grades.csv tests -- anna.pas boris.pas gleb.pas vera.pas
batch grade-one-job   "$examples/grading"   --grade --jobs=1 tests -- vera.pas gleb.pas
batch similar         "$examples/grading"   --similar -- anna.pas boris.pas gleb.pas vera.pas
batch similar-50      "$examples/grading"   --similar --threshold=50 -- anna.pas boris.pas gleb.pas vera.pas
batch группа          "$russian"            --grade --report=оценки.csv тесты -- анна.pas boris.pas gleb.pas вера.pas
batch группа-similar  "$russian"            --similar -- анна.pas boris.pas вера.pas
batch time-limit      "$forever"            --grade --time=1 --steps=1000000000000 --report=grades.csv tests -- forever.pas
[ -s "$scratch/grade/windows/grades.csv" ] || fail "grade: pas86.exe wrote no report"
[ "$(cat "$scratch/grade/windows/.rc")" = 1 ] || fail "grade: exit code $(cat "$scratch/grade/windows/.rc")"
grep -q '^вера\.pas,compiled,2,3,три,' "$scratch/группа/windows/оценки.csv" ||
    fail "группа: the report has no row of вера.pas failing три"
grep -q '^forever\.pas,compiled,0,3,one,time limit of 1 s used up' "$scratch/time-limit/windows/grades.csv" ||
    fail "time-limit: the report does not tell the time limit"

# An interrupt of pas86.exe --grade, as wine gives the SIGINT of its process to the program as Ctrl+C:
# while the compiles run as children, and while a program runs inside pas86.exe. It ends with the exit
# code of Ctrl+C (0xC000013A, whose low byte 3Ah the exit status keeps), leaves no process of its run
# and no scratch folder under %TEMP%.
interrupted=$scratch/interrupt
mkdir -p "$interrupted"
cp -r "$examples/grading/tests" "$interrupted/tests"
cp "$forever/forever.pas" "$interrupted/"
programs=()
for k in $(seq 1 40); do
    cp "$examples/grading/anna.pas" "$interrupted/p$k.pas"
    programs+=("p$k.pas")
done
# The live processes of the run: the compiles name their sources by their full paths, which hold the
# name of this script's own scratch folder.
marker=${scratch##*/}
alive() {
    local pid
    for pid in $(pgrep -f "${marker//./\\.}"); do
        case $(ps -o stat= -p "$pid") in
        Z* | "") ;;
        *) echo "$pid $(ps -o args= -p "$pid")" ;;
        esac
    done
}
run_scratch() { find "$temp" -maxdepth 1 -name 'pas86-*' -print -quit; }
interrupt() { # name when argument...: when is "compiling" (a compile is seen) or "running" (after it)
    local name=$1 when=$2 pid rc waited=0
    shift 2
    (cd "$interrupted" && exec wine "$folder/pas86.exe" "$@" </dev/null >"$scratch/$name.console" 2>&1) &
    pid=$!
    # The signal is sent once the handler is there: it is set up before the scratch folder is made.
    while [ $waited -lt 600 ] && { [ -z "$(run_scratch)" ] || { [ $when = compiling ] && [ -z "$(alive)" ]; }; }; do
        sleep 0.1
        waited=$((waited + 1))
    done
    [ $when = running ] && sleep 3
    kill -INT "$pid"
    for ((waited = 0; waited < 300; waited++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "$name: pas86.exe --grade is still running 30 s after the interrupt"
        kill -KILL "$pid"
    fi
    wait "$pid"
    rc=$?
    # The ended children go as the system takes them away.
    for ((waited = 0; waited < 50 && $(alive | wc -l) > 0; waited++)); do sleep 0.1; done
    if [ $rc != 58 ]; then
        fail "$name: exit code $rc after the interrupt: $(cat "$scratch/$name.console")"
    elif [ -n "$(alive)" ]; then
        fail "$name: processes of the run are left: $(alive)"
        # Taken away, so that the prefix's wine server can end.
        kill -KILL $(alive | cut -d ' ' -f 1) 2>/dev/null
    elif [ -n "$(run_scratch)" ]; then
        fail "$name: the scratch folder $(run_scratch) is left"
        rm -rf "$(run_scratch)"
    else
        echo "ok   $name"
    fi
}
#         name                   when       arguments
interrupt interrupt-compiling    compiling  --grade --jobs=4 --time=60 --steps=1000000000000 tests -- "${programs[@]}" forever.pas
interrupt interrupt-running      running    --grade --time=60 --steps=1000000000000 tests -- forever.pas

# Each example as the native tools compile and assemble it, then assembled by asm86.exe and run by
# dos86.exe: the same executable, and the screen of its .out.
for source in "$examples"/*.pas; do
    name=$(basename "$source" .pas)
    [ -f "$examples/$name.out" ] || continue
    dir=$scratch/run-$name
    mkdir -p "$dir"
    input=$examples/$name.in
    [ -f "$input" ] || input=/dev/null
    (cd "$dir" && "$native" "$source" >/dev/null && "$native_asm86" -o native.exe EndFil.asm) ||
        fail "$name: the native tools did not compile it"
    if has asm86; then
        (cd "$dir" && wine "$folder/asm86.exe" -o windows.exe EndFil.asm) || fail "$name: asm86.exe failed"
        cmp -s "$dir/native.exe" "$dir/windows.exe" || fail "$name: asm86.exe wrote other bytes than asm86"
    fi
    if has dos86; then
        (cd "$dir" && wine "$folder/dos86.exe" native.exe <"$input" >screen 2>errors)
        rc=$?
        if [ $rc -ne 0 ]; then
            fail "$name: dos86.exe ended with $rc: $(cat "$dir/errors")"
        elif ! cmp -s "$dir/screen" "$examples/$name.out"; then
            fail "$name: the screen of dos86.exe differs from $name.out"
        else
            echo "ok   $name run by dos86.exe"
        fi
    fi
done
# The trace of dos86.exe, with the source lines of the listing, against the native dos86's: the same
# lines (the Windows text file's line ends aside), which both draw from Debian's Capstone.
trace() { # name
    local name=$1 dir=$scratch/run-$1 input=$examples/$1.in side
    (cd "$dir" && "$native_asm86" -l EndFil.lst -o traced.exe EndFil.asm >/dev/null) || fail "$name: no listing"
    for side in windows native; do
        (
            cd "$dir" || exit 1
            if [ $side = windows ]; then
                wine "$folder/dos86.exe" --trace=trace-$side.txt --listing=EndFil.lst traced.exe
            else
                "$native_dos86" --trace=trace-$side.txt --listing=EndFil.lst traced.exe
            fi <"$input" >/dev/null 2>"errors-$side"
        ) || fail "$name: dos86 --trace ($side) ended with $?: $(cat "$dir/errors-$side")"
    done
    tr -d '\r' <"$dir/trace-windows.txt" >"$dir/trace-windows-lines.txt"
    if ! cmp -s "$dir/trace-native.txt" "$dir/trace-windows-lines.txt"; then
        fail "$name: the trace of dos86.exe differs from dos86's:"
        diff "$dir/trace-native.txt" "$dir/trace-windows-lines.txt" | head -n 20
    elif [ ! -s "$dir/trace-native.txt" ]; then
        fail "$name: dos86 --trace wrote nothing"
    else
        echo "ok   $name traced by dos86.exe ($(wc -l <"$dir/trace-native.txt") lines)"
    fi
}
if has dos86; then
    trace hello
    trace privet
fi
# A file named beyond the ANSI code page of the prefix (1252): named on the command line and typed in the
# dialogue, pas86.exe writes the files of the native pas86; --run, asm86.exe and dos86.exe take such
# names as well.
names=$scratch/names
mkdir -p "$names/native" "$names/windows"
cp "$examples/privet.pas" "$names/native/привет.pas"
cp "$examples/privet.pas" "$names/windows/привет.pas"
(cd "$names/native" && "$native" привет.pas >/dev/null) || fail "pas86 привет.pas did not compile"
for how in argument dialogue; do
    rm -f "$names/windows/EndFil.asm" "$names/windows/String.txt"
    (
        cd "$names/windows" || exit 1
        if [ $how = argument ]; then
            wine "$folder/pas86.exe" привет.pas </dev/null >console 2>errors
        else
            printf 'привет.pas\n\n\n' | wine "$folder/pas86.exe" >console 2>errors
        fi
    ) || fail "pas86.exe привет.pas ($how): exit code $?: $(cat "$names/windows/errors")"
    for file in EndFil.asm String.txt; do
        cmp -s "$names/native/$file" "$names/windows/$file" || fail "pas86.exe привет.pas ($how): $file differs"
    done
done
if has asm86 && has dos86; then
    (cd "$names/windows" && wine "$folder/pas86.exe" --run привет.pas <"$examples/privet.in" >screen 2>errors) ||
        fail "pas86.exe --run привет.pas: $(cat "$names/windows/errors")"
    cmp -s "$names/windows/screen" "$examples/privet.out" || fail "pas86.exe --run привет.pas: not the screen of privet.out"
    (cd "$names/windows" && wine "$folder/asm86.exe" -o привет.exe EndFil.asm) || fail "asm86.exe -o привет.exe failed"
    (cd "$names/windows" && wine "$folder/dos86.exe" привет.exe <"$examples/privet.in" >screen2 2>errors) ||
        fail "dos86.exe привет.exe: $(cat "$names/windows/errors")"
    cmp -s "$names/windows/screen2" "$examples/privet.out" || fail "dos86.exe привет.exe: not the screen of privet.out"
fi
[ $failed = 0 ] && echo "ok   Cyrillic file names"

if has asm86 && has dos86; then
    "$here/examples.sh" "$folder/examples" wine "$folder/pas86.exe" || failed=1
fi

# The installer, silent, into Program Files, with a PATH of the user's own already there: the folder is
# added to it, and a new wine process tree (which reads the PATH from HKCU\Environment) finds pas86 from
# another folder. The silent uninstaller (which runs a copy of itself, waited for with wineserver) takes
# away the files, the Start-menu folder, the uninstall entry and the PATH entry, and no more.
path_of() { wine reg query 'HKCU\Environment' /v Path </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]* *//p'; }
installed="$WINEPREFIX/drive_c/Program Files/pas86"
menu="$(winepath -u "$(wine cmd /c echo %APPDATA% </dev/null | tr -d '\r')" 2>/dev/null)/Microsoft/Windows/Start Menu/Programs/pas86"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\pas86'
own_path='C:\own tools'
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$own_path" /f </dev/null >/dev/null 2>&1
wine "$work/setup.exe" /S </dev/null >/dev/null 2>&1 || fail "setup.exe /S: exit code $?"
wineserver --wait
for file in pas86.exe README.txt docs/student.txt docs/teacher.txt examples/hello.pas uninstall.exe \
    "${tools[@]/%/.exe}" "${pages[@]}"; do
    [ -f "$installed/$file" ] || fail "setup.exe did not install $file"
done
for link in "Руководство студента" "Руководство преподавателя" "Справка pas86" "Удалить pas86"; do
    [ -f "$menu/$link.lnk" ] || fail "setup.exe made no Start-menu link '$link'"
done
[ "$(path_of)" = "$own_path;C:\Program Files\pas86" ] || fail "setup.exe: the user's PATH is '$(path_of)'"
if has asm86 && has dos86; then
    away=$scratch/away
    mkdir -p "$away"
    cp "$examples/hello.pas" "$away/"
    (cd "$away" && wine cmd /c pas86 --run hello.pas <"$examples/hello.in" >screen 2>errors)
    cmp -s "$away/screen" "$examples/hello.out" || fail "pas86 --run through the PATH: $(cat "$away/errors")"
fi
wine "$installed/uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "uninstall.exe /S: exit code $?"
wineserver --wait
[ ! -e "$installed" ] || fail "the uninstaller left $(cd "$installed" && find . | tr '\n' ' ')"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder"
wine reg query "$uninstall_key" </dev/null >/dev/null 2>&1 && fail "the uninstaller left $uninstall_key"
[ "$(path_of)" = "$own_path" ] || fail "uninstall.exe: the user's PATH is '$(path_of)'"
wine reg delete 'HKCU\Environment' /v Path /f </dev/null >/dev/null 2>&1
[ $failed = 0 ] && echo "ok   the installer and the uninstaller"
exit $failed
