#!/usr/bin/env bash
# Fuzzing of pas86, asm86 and dos86 with AFL++.
#
#   fuzz/run.sh build              build the instrumented programs (AddressSanitizer and
#                                  UndefinedBehaviorSanitizer on) into build-fuzz-afl
#   fuzz/run.sh ci [SECONDS]       a short bounded run: every target at once for SECONDS (default 30);
#                                  fails when any target found a crash or a hang
#   fuzz/run.sh long [SECONDS] [JOBS] [TARGET...]
#                                  a long run: JOBS fuzzers per target (default 2) for SECONDS each
#                                  (default 3600), all targets unless some are named
#   fuzz/run.sh corpus             adds what the long run's queues cover beyond fuzz/corpus to it
#                                  (afl-cmin over both; srccheck's queue goes to the source corpus)
#
# Targets, each one process per input through AFL++'s fork server (the compiler ends its process on
# its first error, so a fresh process per input is the natural unit):
#   source  pas86 on arbitrary bytes as the source file
#   srccheck  the same bytes through pas86-fuzzcheck --source: the property of progen (below) on
#           whatever compiles, so every mutation that still compiles is assembled and run too
#   tokens  the syntax phase on an arbitrary token file (pas86-tokenfuzz)
#   progen  generated programs, valid or nearly valid, checked through compile, assemble and run
#           (pas86-fuzzcheck: any breach of the property aborts, which AFL++ counts as a crash); the
#           coverage of pas86, asm86 and dos86 under it is added to the harness's own
#   asm86   asm86 on arbitrary text
#   dos86   dos86 on arbitrary executables
#   dos86time  generated programs that repeat string instructions over whole segments, run under a
#           time limit of 1 s (dos86-timefuzz): a run that takes more than 10 % and 50 ms beyond it aborts
#   lockstep  dos86's 8086 core and Unicorn in lockstep on a random instruction stream with random
#           registers (dos86-lockstepfuzz), until the first fault of either engine; a difference that
#           the harness's table of choices does not explain aborts
#
# Each run works in a folder of its own, build-fuzz-runs/ci or build-fuzz-runs/long, with its own copy
# of the programs, so a short run may start while a long one goes on. Findings are copied to
# RUN/findings/TARGET/; an input that ever crashed belongs in fuzz/crashes/TARGET/, where the test
# suite replays it. A long run resumes where the last one in its folder stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$ROOT/build-fuzz-afl
RUNS=
BIN=
TARGETS=(source srccheck tokens progen asm86 dos86 dos86time lockstep)

export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1 AFL_NO_AFFINITY=1
export AFL_SKIP_BIN_CHECK=0 AFL_AUTORESUME=1

build() {
    command -v afl-clang-fast++ >/dev/null || {
        echo "fuzz/run.sh: afl-clang-fast++ not found (Debian package afl++)" >&2
        exit 1
    }
    mkdir -p "$BUILD"
    if ! { AFL_USE_ASAN=1 AFL_USE_UBSAN=1 CC=afl-clang-fast CXX=afl-clang-fast++ \
        cmake -S . -B "$BUILD" -DPAS86_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        AFL_USE_ASAN=1 AFL_USE_UBSAN=1 AFL_QUIET=1 cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)"; } \
        >"$BUILD/fuzz-build.log" 2>&1; then
        tail -30 "$BUILD/fuzz-build.log" >&2
        echo "fuzz/run.sh: the instrumented build failed (all of it in $BUILD/fuzz-build.log)" >&2
        exit 1
    fi
}

# use_runs FOLDER: the run's folder and its own copy of the programs.
use_runs() {
    RUNS=$ROOT/build-fuzz-runs/$1
    BIN=$RUNS/bin
    mkdir -p "$RUNS"
    rm -rf "$BIN.new"
    cp -r "$BUILD/bin" "$BIN.new"
    rm -rf "$BIN"
    mv "$BIN.new" "$BIN"
}

# The command line of a target; @@ is the input file.
target_command() {
    case $1 in
    source) echo "$BIN/pas86 @@" ;;
    srccheck) echo "$BIN/pas86-fuzzcheck --source @@" ;;
    tokens) echo "$BIN/pas86-tokenfuzz @@" ;;
    progen) echo "$BIN/pas86-fuzzcheck @@" ;;
    asm86) echo "$BIN/asm86 -o out.exe @@" ;;
    dos86) echo "$BIN/dos86 --screen=raw --steps=20000 --time=1 @@" ;;
    dos86time) echo "$BIN/dos86-timefuzz @@" ;;
    lockstep) echo "$BIN/dos86-lockstepfuzz @@" ;;
    esac
}

# srccheck shares the source corpus.
corpus_of() {
    if [ "$1" = srccheck ]; then echo source; else echo "$1"; fi
}

target_options() {
    case $1 in
    asm86) echo "-e asm -t 5000" ;;
    progen | srccheck) echo "-t 20000" ;;
    *) echo "-t 3000" ;;
    esac
}

# fuzz_one TARGET SECONDS -M|-S NAME: one afl-fuzz in its own working folder (pas86 and asm86 write
# their files into the current directory).
fuzz_one() {
    local target=$1 seconds=$2 role=$3 name=$4
    local dir=$RUNS/$target
    mkdir -p "$dir/work-$name"
    # shellcheck disable=SC2046
    # The programs that the generator's harness runs add their coverage to its map.
    (cd "$dir/work-$name" &&
        if [ "$target" = progen ] || [ "$target" = srccheck ]; then export PAS86_FUZZ_CHILD_COVERAGE=1; fi &&
        afl-fuzz -i "$ROOT/fuzz/corpus/$(corpus_of "$target")" -o "$dir/out" "$role" "$name" -V "$seconds" \
            $(target_options "$target") -- $(target_command "$target") >"$dir/$name.log" 2>&1) || true
}

# Copies what a run found and prints one line per fuzzer; returns non-zero on a finding.
report() {
    local found=0
    for target in "$@"; do
        if ! ls "$RUNS/$target"/out/*/fuzzer_stats >/dev/null 2>&1; then
            # A fuzzer that could not start is a failure too, not a quiet pass.
            echo "fuzz/run.sh: $target did not run:" >&2
            tail -5 "$RUNS/$target"/*.log >&2 || true
            found=1
            continue
        fi
        for stats in "$RUNS/$target"/out/*/fuzzer_stats; do
            [ -f "$stats" ] || continue
            local name execs secs crashes hangs
            name=$(basename "$(dirname "$stats")")
            execs=$(awk -F' *: *' '$1=="execs_done"{print $2}' "$stats")
            secs=$(awk -F' *: *' '$1=="run_time"{print $2}' "$stats")
            crashes=$(awk -F' *: *' '$1=="saved_crashes"{print $2}' "$stats")
            hangs=$(awk -F' *: *' '$1=="saved_hangs"{print $2}' "$stats")
            printf '%-7s %-10s %9s executions in %5s s, %s crashes, %s hangs\n' \
                "$target" "$name" "$execs" "$secs" "$crashes" "$hangs"
            if [ "${crashes:-0}" != 0 ] || [ "${hangs:-0}" != 0 ]; then
                found=1
                mkdir -p "$RUNS/findings/$target"
                cp "$(dirname "$stats")"/crashes/id* "$(dirname "$stats")"/hangs/id* \
                    "$RUNS/findings/$target/" 2>/dev/null || true
            fi
        done
    done
    if [ $found = 1 ]; then echo "fuzz/run.sh: findings in $RUNS/findings" >&2; fi
    return $found
}

case "${1:-ci}" in
build)
    build
    ;;
ci)
    seconds=${2:-30}
    build
    rm -rf "$ROOT/build-fuzz-runs/ci"
    use_runs ci
    for target in "${TARGETS[@]}"; do fuzz_one "$target" "$seconds" -M main & done
    wait
    report "${TARGETS[@]}"
    ;;
long)
    seconds=${2:-3600}
    jobs=${3:-2}
    shift $(($# < 3 ? $# : 3))
    chosen=("$@")
    [ ${#chosen[@]} -gt 0 ] || chosen=("${TARGETS[@]}")
    build
    use_runs long
    for target in "${chosen[@]}"; do
        fuzz_one "$target" "$seconds" -M main &
        for ((n = 1; n < jobs; ++n)); do fuzz_one "$target" "$seconds" -S "second$n" & done
    done
    wait
    report "${chosen[@]}"
    ;;
corpus)
    build
    work=$ROOT/build-fuzz-runs/corpus
    for target in source tokens progen asm86 dos86 dos86time; do
        rm -rf "$work"
        mkdir -p "$work/in"
        cp "$ROOT/fuzz/corpus/$target"/* "$work/in/"
        n=0
        for queue in "$ROOT/build-fuzz-runs/long/$target"/out/*/queue \
            $([ $target = source ] && echo "$ROOT/build-fuzz-runs/long/srccheck"/out/*/queue); do
            [ -d "$queue" ] || continue
            for f in "$queue"/id*; do
                n=$((n + 1))
                cp "$f" "$work/in/q$n"
            done
        done
        BIN=$BUILD/bin
        # shellcheck disable=SC2046
        (cd "$work" && afl-cmin -i in -o out -t 20000 -- $(target_command "$target") >cmin.log 2>&1) || {
            tail -5 "$work/cmin.log" >&2
            exit 1
        }
        # The seeds keep their names; queue entries that add coverage are named after their target.
        for f in "$work/out"/*; do
            name=$(basename "$f")
            if [ -e "$ROOT/fuzz/corpus/$target/$name" ]; then continue; fi
            cp "$f" "$ROOT/fuzz/corpus/$target/$target-$(sha1sum "$f" | cut -c1-12)"
        done
        echo "fuzz/run.sh: fuzz/corpus/$target has $(ls "$ROOT/fuzz/corpus/$target" | wc -l) inputs"
    done
    ;;
*)
    echo "usage: fuzz/run.sh [build | ci [SECONDS] | long [SECONDS] [JOBS] [TARGET...] | corpus]" >&2
    exit 2
    ;;
esac
