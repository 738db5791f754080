#!/usr/bin/env bash
# Installs what is missing, builds KestrelLib and starts a program: the example (default), the
# Thor demo (`tools/run-example.sh thordemo`), the glow demo on the legacy build
# (`tools/run-example.sh glowdemo`), or any program given by its path under build/. Without a
# display it runs in a virtual X server for a few seconds and saves a screenshot (for the glow
# demo with the pointer in the middle of its window and the left button held, so that it glows).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-example}" in
  example) program=examples/krel_clear_example ;;
  thordemo) program=demos/thordemo/thordemo ;;
  glowdemo) program=demos/glowdemo/glowdemo ;;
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
  sleep 2
  if [ "$(basename "$1")" = glowdemo ]; then
    xdotool mousemove 250 175 mousedown 1
  fi
  sleep 1
  import -window root "$2"
  if [ "$(basename "$1")" = glowdemo ]; then xdotool mouseup 1; fi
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
