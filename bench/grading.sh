#!/usr/bin/env bash
# Benchmark of the teacher's commands: pas86 --grade of a class of programs against five test cases,
# and pas86 --similar of a larger class.
#
#   bench/grading.sh [REPS]
#
# REPS timed runs of each command (default 5), medians reported. The environment may set
#   PROGRAMS=200        programs graded
#   SIMILAR=500         programs compared
#   BUILD_DIR=...       build folder (default build-bench beside this folder), configured as a Release
#                       build in which pas86, asm86 and dos86 are built
#   BIN_DIR=...         take pas86, asm86 and dos86 from this folder instead and build nothing
# Everything the benchmark writes goes to BUILD_DIR/grading-run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build-bench}
reps=${1:-5}
programs=${PROGRAMS:-200}
similar=${SIMILAR:-500}
work=$build/grading-run

command -v python3 >/dev/null || { echo "grading.sh: python3 is missing; install it with: apt-get install python3" >&2; exit 2; }
if [ -n "${BIN_DIR:-}" ]; then
    bin=$(cd "$BIN_DIR" && pwd)
else
    echo "building pas86, asm86 and dos86 (Release) in $build ..."
    mkdir -p "$build"
    if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
        cmake --build "$build" -j"$(nproc)" --target pas86 asm86 dos86; } >"$build/grading-build.log" 2>&1; then
        tail -n 20 "$build/grading-build.log" >&2
        echo "grading.sh: the build failed; see $build/grading-build.log" >&2
        exit 1
    fi
    bin=$build/bin
fi

rm -rf "$work"
mkdir -p "$work"
echo "generating $programs programs with 5 test cases, and $similar programs ..."
python3 "$here/genclass.py" --programs "$programs" --cases "$work/grade"
python3 "$here/genclass.py" --programs "$similar" --seed 2 "$work/similar"

# What the commands print, kept for a look; --grade ends with 1, as some programs fail.
(cd "$work/grade" && "$bin/pas86" --grade tests s*.pas >grade.txt) || true
(cd "$work/similar" && "$bin/pas86" --similar s*.pas >similar.txt)
echo "   $(tail -n 1 "$work/grade/grade.txt")"
echo "   $(tail -n 1 "$work/similar/similar.txt")"

grade_files=$(cd "$work/grade" && echo s*.pas)
similar_files=$(cd "$work/similar" && echo s*.pas)
load() { echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"; }
echo "timing, $reps repetitions each ($(load)) ..."
python3 "$here/timing.py" "$reps" \
    "grade:1@$work/grade@$bin/pas86 --grade tests $grade_files" \
    "similar@$work/similar@$bin/pas86 --similar $similar_files" >"$work/times.txt"

field() { awk -v n="$1" -v f="$2" '$1 == n { print $f }' "$work/times.txt"; }
row() { printf "   %-40s %7.3f s (%.3f - %.3f)  cpu %7.3f s   goal < 5 s\n" "$1" "$(field "$2" 2)" \
    "$(field "$2" 3)" "$(field "$2" 4)" "$(field "$2" 5)"; }
echo
echo "== medians of $reps runs: wall clock (fastest - slowest run), and processor time (user + system)"
row "--grade, $programs programs x 5 cases" grade
row "--similar, $similar programs" similar
