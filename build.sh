#!/usr/bin/env bash
# Sets up, builds and runs pas86 on a fresh Debian machine.
#   ./build.sh demo   install what is missing, build, then compile and run examples/hello.pas
#   ./build.sh test   install what is missing, build, run every test (also under the sanitizers),
#                     then fuzz every target for 30 seconds (FUZZ_STRICT=1: findings fail the run)
#   ./build.sh build  install what is missing and build only
#   ./build.sh web    install what is missing and build the explorer page build-web/pas86-explorer.html
#                     (./build.sh test builds it too and tests it in headless chromium)
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages the build, the tools and the tests need.
PACKAGES=(cmake g++ make pkg-config libgtest-dev libunicorn-dev libcapstone-dev fasm nasm afl++)
# The explorer page: its WebAssembly build and its browser test. npm comes with Node.js where Node.js was
# installed from elsewhere; otherwise from Debian.
PACKAGES+=(emscripten chromium)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "build.sh: missing Debian packages: ${missing[*]} (run as root to install them)" >&2
        exit 1
    fi
    echo "build.sh: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

build() { # dir [cmake options...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -DPAS86_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

# The explorer page: the compiler built for WebAssembly with Debian's emscripten (whose JavaScript helpers
# are found through NODE_PATH), the page's packages from the npm lock file, one self-contained HTML file.
build_web() {
    export NODE_PATH=/usr/share/nodejs
    emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DPAS86_WERROR=ON -DPAS86_TOOLS=OFF >/dev/null
    cmake --build build-web -j "$JOBS" --target pas86_explorer
    # npm keeps its own record of what it installed; without it, or older than the lock file, install.
    if [ ! -f web/node_modules/.package-lock.json ] ||
        [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
        (cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    fi
    node web/build.mjs build-web/bin examples build-web/pas86-explorer.html
}

# The page in headless chromium: every example against the native pas86 of build/, links, steps, speed.
test_web() {
    PAS86_NATIVE="$PWD/build/bin" PAS86_PAGE="$PWD/build-web/pas86-explorer.html" node --test web/test/
}

case "${1:-demo}" in
demo)
    install_missing
    build build
    mkdir -p out
    cd out
    echo "--- pas86 --run examples/hello.pas"
    # On a terminal the program asks you; from a script it gets the example's own input.
    if [ -t 0 ]; then
        ../build/bin/pas86 --run ../examples/hello.pas
    else
        ../build/bin/pas86 --run ../examples/hello.pas <../examples/hello.in
    fi
    ;;
test)
    install_missing
    build build
    (cd build && ctest -j "$JOBS" --output-on-failure)
    build build-sanitize -DPAS86_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    (cd build-sanitize && ctest -j "$JOBS" --output-on-failure)
    build_web
    test_web
    # A short bounded fuzz run of every target. What it finds is reported and kept in
    # build-fuzz-runs/ci/findings; a finding fails the test run only with FUZZ_STRICT=1, since a new
    # input found by chance in 30 seconds is work for the next change, while every input ever kept in
    # fuzz/crashes is replayed by the tests above and fails them when it breaks again.
    if ! fuzz/run.sh ci 30; then
        echo "build.sh: the short fuzz run reported findings (build-fuzz-runs/ci/findings)" >&2
        [ "${FUZZ_STRICT:-0}" = 1 ] && exit 1
    fi
    ;;
build)
    install_missing
    build build
    ;;
web)
    install_missing
    build_web
    ;;
*)
    echo "usage: ./build.sh [demo|test|build|web]" >&2
    exit 2
    ;;
esac
