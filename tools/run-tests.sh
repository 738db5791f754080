#!/usr/bin/env bash
# Installs what is missing, builds KestrelLib warnings-as-errors and runs every test in a
# virtual X server. With --sanitize the build and the tests run under AddressSanitizer and
# UndefinedBehaviorSanitizer, with --tsan under ThreadSanitizer. Exit status: 0 when everything
# passed.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=release
[ "${1:-}" = "--sanitize" ] && mode=sanitize
[ "${1:-}" = "--tsan" ] && mode=tsan

tools/install-deps.sh

# The tests run every demo and example and check the API reference; a plain build leaves tests
# and benchmarks out.
everything=(-DKREL_BUILD_TESTS=ON -DKREL_BUILD_EXAMPLES=ON -DKREL_BUILD_DOCS=ON)

if [ "$mode" = sanitize ]; then
  build=build-asan
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKREL_WERROR=ON -DKREL_SANITIZE=ON \
    "${everything[@]}" -DKREL_BUILD_BENCHMARKS=ON
  # LeakSanitizer's tracking of dynamic thread-local storage reads stale slots of the GL
  # driver's libraries on this system and crashes its tracer at exit ("Tracer caught signal
  # 11"): it is left off; the engine keeps no pointer in thread-local storage.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
elif [ "$mode" = tsan ]; then
  build=build-tsan
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKREL_WERROR=ON -DKREL_TSAN=ON \
    "${everything[@]}" -DKREL_BUILD_BENCHMARKS=OFF
  # Races inside the GL driver, X libraries and SDL are theirs, not the engine's. The engine
  # joins its own threads before exit, so the second that ThreadSanitizer waits at exit for
  # other threads (the GL driver's) would only add a second to every test.
  export TSAN_OPTIONS=suppressions=$PWD/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1:atexit_sleep_ms=0
else
  build=build
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKREL_WERROR=ON \
    "${everything[@]}" -DKREL_BUILD_BENCHMARKS=ON
fi
cmake --build "$build" -j"$(nproc)"

# Software GL in a virtual X server, whatever the machine has. The tests run one at a time:
# they share the X server, and a window opening elsewhere would take the focus (and with it
# the activation) from the engine window under test.
export LIBGL_ALWAYS_SOFTWARE=1
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure
