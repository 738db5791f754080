#!/usr/bin/env bash
# Installs what is missing, builds KestrelLib and starts the example program. Without a
# display it runs in a virtual X server for a few seconds and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-examples/krel_clear_example}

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
  wait $pid' _ "build/$program" "$shot"
echo "screenshot: $shot"
