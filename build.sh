#!/usr/bin/env bash
# Sets up, builds and runs pas86 on a fresh Debian machine. Each mode installs only what it needs.
#   ./build.sh demo   install what is missing, build pas86, asm86 and dos86, then compile and run
#                     examples/hello.pas
#   ./build.sh test   install what is missing, build, run every test (also under the sanitizers),
#                     then fuzz every target for 30 seconds (FUZZ_STRICT=1: findings fail the run)
#   ./build.sh check  install what the tests need, build, run the tests not labelled slow (no sanitizer
#                     build, no wine, no browser, no fuzzing)
#   ./build.sh build  install what is missing and build pas86, asm86 and dos86 only
#   ./build.sh package   build, then write the Debian package build/pas86_VERSION_ARCH.deb
#   ./build.sh windows   cross-build the Windows executables into build-windows/pas86-VERSION-windows.zip
#                     and the installer build-windows/pas86-VERSION-setup.exe (with the explorer page
#                     when build-web/pas86-explorer.html is there)
#   ./build.sh vscode    pack the VS Code extension dist/vscode into build/pas86-VERSION.vsix with the npm
#                     registry's packager
#   ./build.sh web    install what is missing and build the explorer page build-web/pas86-explorer.html
#                     (./build.sh test builds it too and tests it in headless chromium)
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages: those of pas86, asm86 and dos86 (Capstone for dos86 --trace) ...
TOOLS_PACKAGES=(cmake g++ make pkg-config libcapstone-dev)
# ... of the tests (Unicorn for the lockstep tests, fasm for the fixtures, the manual pages and the
# Debian package they check) ...
TEST_PACKAGES=(libgtest-dev libunicorn-dev fasm nasm help2man man-db dpkg-dev file vim unzip)
# ... of the manual pages and the Debian package ...
PACKAGE_PACKAGES=(help2man dpkg-dev file)
# ... of the Windows build (dpkg-dev unpacks Debian's source of Capstone for dos86.exe --trace; help2man
# and groff make the manual pages it carries as text), its installer and its tests under wine, and of the
# fuzz run ...
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix nsis dpkg-dev help2man groff-base)
FULL_TEST_PACKAGES=(wine wine64 afl++)
# ... and of the explorer page: its WebAssembly build and its browser test. npm comes with Node.js where
# Node.js was installed from elsewhere; otherwise from Debian.
WEB_PACKAGES=(cmake make emscripten)
command -v npm >/dev/null 2>&1 || WEB_PACKAGES+=(npm)
BROWSER_PACKAGES=(chromium)
# ... and of the VS Code extension: its packager, and the tokenizer its tests run its grammar with, from
# the npm lock file of dist/vscode.
VSCODE_PACKAGES=()
command -v npm >/dev/null 2>&1 || VSCODE_PACKAGES+=(npm)

install_missing() { # package...
    local missing=()
    for p in "$@"; do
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

# build/ without the tests, unless it has them already (a fresh one needs no GoogleTest then).
configure_programs() {
    local options=()
    [ -f build/CMakeCache.txt ] || options=(-DPAS86_TESTS=OFF)
    cmake -S . -B build -DPAS86_WERROR=ON "${options[@]}" >/dev/null
}

# pas86, asm86 and dos86 alone.
build_programs() {
    configure_programs
    cmake --build build -j "$JOBS" --target pas86 asm86 dos86
}

# The Windows build: pas86.exe and the tools that build for Windows, their zip and their installer.
# dos86.exe gets --trace from Capstone built for Windows from Debian's source of it, once, into
# build-capstone-windows/; where that cannot be fetched or built, dos86.exe is built without --trace.
# The manual pages come from the native build/, whose programs help2man can run, as text files.
windows() {
    configure_programs
    cmake --build build -j "$JOBS" --target manpages
    local capstone=build-capstone-windows
    if dist/windows/capstone.sh $capstone; then
        capstone=$PWD/$capstone/prefix
    else
        echo "build.sh: note: no Capstone for Windows, so dos86.exe is built without --trace" >&2
        capstone=
    fi
    cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=dist/windows/mingw-w64.cmake \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAS86_WERROR=ON -DPAS86_CAPSTONE_WINDOWS_DIR="$capstone" \
        -DPAS86_MANUAL_PAGES="$PWD/build/man" >/dev/null
    cmake --build build-windows -j "$JOBS"
    (cd build-windows && cpack -G ZIP >/dev/null)
    dist/windows/installer.sh build-windows build-web/pas86-explorer.html >/dev/null
}

# The programs the Windows build made, as a CMake list: pas86;dos86 ...
windows_programs() {
    local programs=(build-windows/bin/*.exe)
    programs=("${programs[@]##*/}")
    programs=("${programs[@]%.exe}")
    (IFS=';' && echo "${programs[*]}")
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

# The packages of dist/vscode from its lock file, where npm's own record of them is missing or older.
vscode_packages() {
    if [ ! -f dist/vscode/node_modules/.package-lock.json ] ||
        [ dist/vscode/package-lock.json -nt dist/vscode/node_modules/.package-lock.json ]; then
        (cd dist/vscode && npm ci --no-audit --no-fund --loglevel=error)
    fi
}

# The page in headless chromium: every example against the native pas86 of build/, links, steps, speed.
test_web() {
    PAS86_NATIVE="$PWD/build/bin" PAS86_PAGE="$PWD/build-web/pas86-explorer.html" node --test web/test/
}

case "${1:-demo}" in
demo)
    install_missing "${TOOLS_PACKAGES[@]}"
    build_programs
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
    install_missing "${TOOLS_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" \
        "${FULL_TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${BROWSER_PACKAGES[@]}" "${VSCODE_PACKAGES[@]}"
    vscode_packages
    # The tests also run the Windows zip under wine.
    windows
    build build -DPAS86_TESTS=ON -DPAS86_WINDOWS_BUILD="$PWD/build-windows" \
        -DPAS86_WINDOWS_PROGRAMS="$(windows_programs)"
    (cd build && ctest -j "$JOBS" --output-on-failure)
    build build-sanitize -DPAS86_TESTS=ON -DPAS86_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    (cd build-sanitize && ctest -j "$JOBS" --output-on-failure)
    build_web
    test_web
    # A short bounded fuzz run of every target. What it finds is reported and kept in
    # build-fuzz-runs/ci/findings; a finding fails the test run only with FUZZ_STRICT=1, since a new
    # input found by chance in 30 seconds is work for the next change, while every input ever kept in
    # fuzz/crashes is replayed by the tests above and fails them when it breaks again.
    if ! fuzz/run.sh ci 30; then
        echo "build.sh: the short fuzz run reported findings (build-fuzz-runs/ci/findings)" >&2
        # An if, not an && list: as the last command, a false test would become the exit code of build.sh.
        if [ "${FUZZ_STRICT:-0}" = 1 ]; then exit 1; fi
    fi
    ;;
check)
    install_missing "${TOOLS_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${VSCODE_PACKAGES[@]}"
    vscode_packages
    # The Windows zip, if build/ was told of one, is checked under wine by tests labelled slow.
    build build -DPAS86_TESTS=ON
    (cd build && ctest -j "$JOBS" -LE slow --output-on-failure)
    ;;
build)
    install_missing "${TOOLS_PACKAGES[@]}"
    build_programs
    ;;
web)
    install_missing "${WEB_PACKAGES[@]}"
    build_web
    ;;
package)
    install_missing "${TOOLS_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
    configure_programs
    cmake --build build -j "$JOBS"
    (cd build && cpack -G DEB | grep generated)
    ;;
vscode)
    install_missing "${VSCODE_PACKAGES[@]}" unzip
    vscode_packages
    version=$(sed -n 's/^project(pas86 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    mkdir -p build
    dist/vscode/package.sh "$version" "build/pas86-$version.vsix"
    echo "build.sh: wrote build/pas86-$version.vsix"
    ;;
windows)
    install_missing "${TOOLS_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
    windows
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
    echo "build.sh: wrote build-windows/pas86-$version-windows.zip and build-windows/pas86-$version-setup.exe"
    ;;
*)
    echo "usage: ./build.sh [demo|test|check|build|package|windows|web|vscode]" >&2
    exit 2
    ;;
esac
