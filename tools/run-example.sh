#!/usr/bin/env bash
# Installs what is missing, builds KestrelLib and starts a program: the example (default) or
# the Thor demo (`tools/run-example.sh thordemo`), or any program given by its path under
# build/. Without a display it runs in a virtual X server for a few seconds and saves a
# screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-example}" in
  example) program=examples/krel_clear_example ;;
  thordemo) program=demos/thordemo/thordemo ;;
  *) program=$1 ;;
esac

tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

if [ -n "${DISPLAY:-}" ]; then
  exec "build/$program"
fi

shot=$PWD/build/screenshot.png
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" 5 & pid=$!
  sleep 3
  import -window root "$2"
  # The example ends by itself after 5 seconds; a demo runs until its window closes, so one
  # still running a little later is ended here.
  for _ in 1 2 3 4; do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" || true
  else
    wait "$pid"
  fi' _ "build/$program" "$shot"
echo "screenshot: $shot"
