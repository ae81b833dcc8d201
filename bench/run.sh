#!/usr/bin/env bash
# Benchmark: pas86 against the floor of its work and against Free Pascal, asm86 against the floor of its
# work, and dos86 against DOSBox and against the Unicorn engine (run alone by the lockstep harness,
# dos86-lockstep --unicorn-only).
#
#   bench/run.sh [REPS]
#
# REPS repetitions of every timed command (default 7), medians reported. The environment may set
#   LINES=100000        length of the large program
#   SMALL_LINES=10000   length of the second program, for the memory comparison
#   ASM_LINES=1200      length of the program whose listing asm86 assembles (the largest that fits)
#   BUILD_DIR=...       build folder (default build-bench beside this folder); it is configured as a
#                       Release build and pas86, asm86 and dos86 are built in it
#   BIN_DIR=...         take pas86, asm86 and dos86 from this folder instead and build nothing
#   ONLY=asm            time the assembler alone (no compilers, no emulators)
# Everything the benchmark writes goes to BUILD_DIR/bench-run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build-bench}
reps=${1:-7}
only=${ONLY:-}
if [ -n "$only" ] && [ "$only" != asm ]; then
    echo "run.sh: ONLY=$only is not a part that can run alone (ONLY=asm)" >&2
    exit 2
fi
lines=${LINES:-100000}
small=${SMALL_LINES:-10000}
work=$build/bench-run

need() {
    command -v "$1" >/dev/null && return 0
    echo "run.sh: $1 is missing; install it with: $2" >&2
    exit 2
}
want() {
    command -v "$1" >/dev/null && return 0
    echo "run.sh: $1 is missing, so its part is skipped; install it with: $2" >&2
    return 1
}
need python3 "apt-get install python3"
need c++ "apt-get install g++"
have_fpc=0 have_dosbox=0
want fpc "apt-get install fpc" && have_fpc=1
want dosbox "apt-get install dosbox" && have_dosbox=1

# ---- build ----
if [ -n "${BIN_DIR:-}" ]; then
    bin=$BIN_DIR
else
    need cmake "apt-get install cmake"
    echo "building pas86, asm86 and dos86 (Release) in $build ..."
    mkdir -p "$build"
    if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
        cmake --build "$build" -j"$(nproc)" --target pas86 asm86 dos86; } >"$build/bench-build.log" 2>&1; then
        tail -n 20 "$build/bench-build.log" >&2
        echo "run.sh: the build failed; see $build/bench-build.log" >&2
        exit 1
    fi
    bin=$build/bin
    # The Unicorn runner comes with the tests; without Unicorn (libunicorn-dev) its part is skipped.
    cmake --build "$build" -j"$(nproc)" --target dos86-lockstep >>"$build/bench-build.log" 2>&1 || true
fi
have_unicorn=0
if [ -x "$bin/dos86-lockstep" ]; then have_unicorn=1; else
    echo "run.sh: dos86-lockstep (needs libunicorn-dev) is missing, so the Unicorn part is skipped" >&2
fi
mkdir -p "$work"
floor=$work/tools/floor asmfloor=$work/tools/asmfloor
mkdir -p "$work/tools"
c++ -std=c++20 -O2 -Wall -Wextra -Werror "$here/floor.cpp" -o "$floor"
c++ -std=c++20 -O2 -Wall -Wextra -Werror "$here/asmfloor.cpp" -o "$asmfloor"

mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }
kb() { awk -v b="$1" 'BEGIN { printf "%.0f KB", b / 1e3 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
field() { awk -v n="$1" -v f="$2" '$1 == n { print $f }' "$work/times.txt"; }
row() { printf "   %-26s %7.3f s (%.3f - %.3f)  cpu %7.3f s\n" "$1" "$(field "$2" 2)" "$(field "$2" 3)" \
    "$(field "$2" 4)" "$(field "$2" 5)"; }
both() { echo "wall $(ratio "$(field "$1" 2)" "$(field "$2" 2)"), cpu $(ratio "$(field "$1" 5)" "$(field "$2" 5)")"; }
# Other work on the machine makes every time longer and the floor's the most; the load is reported.
load() { echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"; }

if [ "$only" != asm ]; then
# ---- the programs ----
echo "generating programs of $lines and $small lines ..."
for dir in big small fits fits-floor floor fpc fpc-asm; do mkdir -p "$work/$dir"; done
tables=$(python3 "$here/genprog.py" --lines "$lines" "$work/big/prog.pas" | sed 's/^[0-9]* lines, //')
python3 "$here/genprog.py" --lines "$small" "$work/small/prog.pas" >/dev/null
# The program whose code fits the segment: its whole listing is written.
python3 "$here/genprog.py" --lines "${ASM_LINES:-1200}" "$work/fits/prog.pas" >/dev/null
python3 "$here/genprog.py" --lines "$lines" --pascal "$work/fpc/prog.pas" >/dev/null
cp "$work/fpc/prog.pas" "$work/fpc-asm/prog.pas"

# Each program must compile before it is timed. Their code is larger than the 8086's one code segment of
# 64 KiB, so pas86 stops the listing where the code passes the segment and ends with error 42 (exit code
# 1): the work timed is a whole compile all the same (every token read and written), and any other outcome
# stops the benchmark.
for dir in big small fits; do
    (cd "$work/$dir" && PAS86_CONSOLE=utf8 "$bin/pas86" prog.pas >pas86.out 2>&1) || true
    if ! tail -n 1 "$work/$dir/pas86.out" | grep -q -e 'успешно' -e 'Ошибка 42 '; then
        echo "run.sh: pas86 does not compile $work/$dir/prog.pas:" >&2
        tail -n 3 "$work/$dir/pas86.out" >&2
        exit 1
    fi
done
tokens=$(stat -c %s "$work/big/String.txt")
asm=$(stat -c %s "$work/big/EndFil.asm")
asm_lines=$(wc -l <"$work/big/EndFil.asm")
source_bytes=$(stat -c %s "$work/big/prog.pas")
fits_tokens=$(stat -c %s "$work/fits/String.txt")
fits_asm=$(stat -c %s "$work/fits/EndFil.asm")

# ---- the compilers ----
jobs=("pas86:1@$work/big@$bin/pas86 prog.pas"
    "floor@$work/floor@$floor $work/big/prog.pas $tokens $asm"
    "pas86-small:1@$work/small@$bin/pas86 prog.pas"
    "pas86-fits@$work/fits@$bin/pas86 prog.pas"
    "floor-fits@$work/fits-floor@$floor $work/fits/prog.pas $fits_tokens $fits_asm")
if [ $have_fpc = 1 ]; then
    # -s stops after the assembly text, as pas86 does; the plain call also assembles and links.
    jobs+=("fpc-asm@$work/fpc-asm@fpc -v0 -s prog.pas" "fpc@$work/fpc@fpc -v0 prog.pas")
fi
echo "timing the compilers, $reps repetitions each ($(load)) ..."
python3 "$here/timing.py" "$reps" "${jobs[@]}" >"$work/times.txt"

echo
echo "== pas86 on $lines lines: $(mb "$source_bytes") of source, String.txt $(mb "$tokens"), EndFil.asm $(mb "$asm") in $asm_lines lines"
echo "   medians of $reps runs: wall clock (fastest - slowest run), and processor time (user + system)"
row pas86 pas86
row floor floor
if [ $have_fpc = 1 ]; then
    row "fpc to assembly text (-s)" fpc-asm
    row "fpc to executable" fpc
fi
echo "   pas86 / floor:             $(both pas86 floor)   (goal: at most 1.5)"
if [ $have_fpc = 1 ]; then
    echo "   fpc to assembly / pas86:   $(both fpc-asm pas86)   (goal: at least 20)"
    echo "   fpc to executable / pas86: $(both fpc pas86)"
fi
row "pas86 on $small lines" pas86-small

# Peak memory (the largest resident set) as GNU time reports it; the floor, which holds a 64 KiB
# buffer and nothing else, shows what any such program costs.
if [ -x /usr/bin/time ]; then
    peak() { (cd "$1" && shift && /usr/bin/time -f %M -o "$work/peak.txt" "$@" >/dev/null 2>&1) || true; tail -n 1 "$work/peak.txt"; }
    echo "   peak memory: pas86 on $small lines $(peak "$work/small" "$bin/pas86" prog.pas) KB," \
        "on $lines lines $(peak "$work/big" "$bin/pas86" prog.pas) KB; the floor" \
        "$(peak "$work/floor" "$floor" "$work/big/prog.pas" "$tokens" "$asm") KB"
    echo "   (both programs have the same name tables: $tables)"
else
    echo "   peak memory: skipped, GNU time is missing; install it with: apt-get install time"
fi

echo
echo "== pas86 on ${ASM_LINES:-1200} lines, whose code fits the segment: $(kb "$(stat -c %s "$work/fits/prog.pas")") of source," \
    "String.txt $(kb "$fits_tokens"), EndFil.asm $(kb "$fits_asm") in $(wc -l <"$work/fits/EndFil.asm") lines"
row pas86 pas86-fits
row floor floor-fits
echo "   pas86 / floor:             $(both pas86-fits floor-fits)   (goal: at most 1.5)"

fi # the compilers

# ---- the assembler ----
asm_program=${ASM_LINES:-1200}
mkdir -p "$work/asm" "$work/asm-floor"
python3 "$here/genprog.py" --lines "$asm_program" "$work/asm/prog.pas" >/dev/null
(cd "$work/asm" && "$bin/pas86" prog.pas >pas86.out 2>&1 && "$bin/asm86" -o prog.exe EndFil.asm) || {
    echo "run.sh: the program of $asm_program lines does not compile and assemble; see $work/asm" >&2
    exit 1
}
listing=$work/asm/EndFil.asm
exe_bytes=$(stat -c %s "$work/asm/prog.exe")
jobs=("asm86@$work/asm@$bin/asm86 -o prog.exe EndFil.asm" "asmfloor@$work/asm-floor@$asmfloor $listing $exe_bytes")
echo
echo "timing the assembler, $reps repetitions each ($(load)) ..."
python3 "$here/timing.py" "$reps" "${jobs[@]}" >"$work/times.txt"
echo
echo "== asm86 on the listing of a $asm_program-line program: EndFil.asm $(mb "$(stat -c %s "$listing")") in" \
    "$(wc -l <"$listing") lines, an executable of $exe_bytes bytes"
row asm86 asm86
row "floor (read, write)" asmfloor
echo "   asm86 / floor:             $(both asm86 asmfloor)   (goal: at most 2)"
[ "$only" = asm ] && exit 0

# ---- the emulator ----
# Two programs: loops.pas (nested FOR loops, arithmetic) and strings.pas (DEL, COPY and INS in a FOR
# loop of 30,000 passes), each timed on dos86, on the Unicorn engine alone and on DOSBox.
mkdir -p "$work/dos"
for prog in loops strings; do
    cp "$here/$prog.pas" "$work/dos/$prog.pas"
    upper=$(echo "$prog" | tr a-z A-Z)
    (cd "$work/dos" && "$bin/pas86" "$prog.pas" >"$prog.pas86.out" 2>&1 && "$bin/asm86" -o "$upper.EXE" EndFil.asm) || {
        echo "run.sh: $prog.pas does not compile and assemble; see $work/dos" >&2
        exit 1
    }
    "$bin/dos86" --stats --screen=raw "$work/dos/$upper.EXE" >"$work/dos/$prog.dos86.txt" 2>"$work/dos/$prog.stats.txt"
done
jobs=()
for prog in LOOPS STRINGS; do
    jobs+=("dos86-$prog@$work/dos@$bin/dos86 --screen=raw $prog.EXE")
    if [ $have_unicorn = 1 ]; then jobs+=("unicorn-$prog@$work/dos@$bin/dos86-lockstep --unicorn-only $prog.EXE"); fi
done
if [ $have_dosbox = 1 ]; then
    # DOSBox without a window or sound, at its fastest setting; its start and exit alone are timed
    # too and taken off.
    cat >"$work/dos/dosbox.conf" <<'EOF2'
[sdl]
output=surface
[cpu]
core=dynamic
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
EOF2
    export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
    conf="-conf $work/dos/dosbox.conf -c \"mount c $work/dos\" -c c:"
    for prog in LOOPS STRINGS; do
        jobs+=("dosbox-$prog@$work/dos@dosbox $conf -c \"$prog.EXE > $prog.BOX\" -c exit")
    done
    jobs+=("dosbox-empty@$work/dos@dosbox $conf -c exit")
fi
echo
echo "timing the emulators, $reps repetitions each ($(load)) ..."
python3 "$here/timing.py" "$reps" "${jobs[@]}" >"$work/times.txt"
for prog in loops strings; do
    upper=$(echo "$prog" | tr a-z A-Z)
    instructions=$(awk '/instructions/ { print $2 }' "$work/dos/$prog.stats.txt")
    d=$(field "dos86-$upper" 2)
    echo
    echo "== $prog.pas: $instructions instructions of the 8086 (dos86 --stats)"
    printf "   %-26s %7.3f s  = %s million instructions per second (cpu %.3f s)\n" "dos86, whole run" "$d" \
        "$(awk -v n="$instructions" -v t="$d" 'BEGIN { printf "%.0f", n / t / 1e6 }')" "$(field "dos86-$upper" 5)"
    if [ $have_unicorn = 1 ]; then
        u=$(field "unicorn-$upper" 2)
        goal=15
        [ $prog = strings ] && goal=30
        printf "   %-26s %7.3f s  = %s million instructions per second\n" "Unicorn engine alone" "$u" \
            "$(awk -v n="$instructions" -v t="$u" 'BEGIN { printf "%.0f", n / t / 1e6 }')"
        echo "   Unicorn / dos86:           $(ratio "$u" "$d")   (goal: at least $goal)"
    fi
    if [ $have_dosbox = 1 ]; then
        b=$(field "dosbox-$upper" 2)
        e=$(field dosbox-empty 2)
        net=$(awk -v a="$b" -v b="$e" 'BEGIN { printf "%.3f", a - b }')
        printf "   %-26s %7.3f s  (start and exit alone %.3f s, so %s s for the program)\n" \
            "DOSBox, cycles=max" "$b" "$e" "$net"
        echo "   DOSBox / dos86:            $(ratio "$net" "$d")   (goal: at least 5)"
        if cmp -s <(tr -d '\r' <"$work/dos/$prog.dos86.txt") <(tr -d '\r' <"$work/dos/$upper.BOX"); then
            echo "   both print: $(tr -d '\r' <"$work/dos/$prog.dos86.txt" | head -n 1)"
        else
            echo "   the outputs differ: $work/dos/$prog.dos86.txt and $work/dos/$upper.BOX"
        fi
    fi
done
