#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test:
# once in a normal build, once under AddressSanitizer and UBSan.
# Tests that need a display run inside a virtual X server; rendering tests use
# SDL's offscreen driver with Mesa's software OpenGL.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

# ccache with paths taken relative to the checkout, so that several checkouts
# of the project on one machine share their compiled objects.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DVARNHOLM_WERROR=$werror "${launcher[@]}" "$@"
  cmake --build "$dir" -j "$jobs"
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The sanitizer build uses the media the normal build made instead of making them again.
# A memory error ends a program with an exit code of its own: with ASan's
# default of 1 it would pass for the screensaver's normal end.
# The runtime's own record of dynamic TLS blocks is left off: now and then it
# records a bogus block for the main thread of a process drawing through
# Mesa's software renderer, and the leak check at exit then crashes reading
# it ("Tracer caught signal 11"; about 1 run in 30 of a fog drawing test).
# Those blocks stay reachable from the thread's static TLS all the same.
ASAN_OPTIONS=detect_leaks=1:exitcode=86:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVARNHOLM_SANITIZE=ON \
  -DVARNHOLM_MEDIA_FROM="$PWD/build/media/stage"
