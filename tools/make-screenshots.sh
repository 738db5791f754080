#!/usr/bin/env bash
# Regenerates the demos' screenshots under docs/: builds KestrelLib, runs each demo program
# that is built in a virtual X server of its own and saves a small PNG of its window as
# docs/<name>.png. Demos that are not built are skipped.
# Usage: tools/make-screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

tools/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

# name | program in the build directory | its arguments | screen | seconds before the shot |
# window point where the left button is held for the shot (none when empty)
demos=(
  "example|examples/krel_clear_example|10|800x600|2|"
  "speedtest|demos/speedtest/speedtest||1024x768|4|"
  "thordemo|demos/thordemo/thordemo||640x480|2|"
  "glowdemo|demos/glowdemo/glowdemo||640x480|2|250 175"
)

# Runs inside the virtual X server: starts the program, waits for its window, lets it draw,
# saves the window as a PNG at most 512 pixels wide and ends the program.
shoot='
  program=$1 args=$2 wait=$3 out=$4 press=$5
  "$program" $args & pid=$!
  window=$(timeout 20 xdotool search --sync --pid "$pid" | head -n 1) || true
  if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null
    echo "no window from $program" >&2
    exit 1
  fi
  sleep "$wait"
  if [ -n "$press" ]; then
    xdotool mousemove --window "$window" $press mousedown 1
    sleep 0.5
  fi
  import -window "$window" png:- |
    convert - -resize "512x512>" -strip -define png:compression-level=9 "$out"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true'

export LIBGL_ALWAYS_SOFTWARE=1
mkdir -p docs
status=0
for demo in "${demos[@]}"; do
  IFS='|' read -r name program args screen wait press <<<"$demo"
  if [ ! -x "$build/$program" ]; then
    echo "skipped $name: $build/$program is not built"
    continue
  fi
  if xvfb-run -a -s "-screen 0 ${screen}x24" bash -c "$shoot" _ \
    "$build/$program" "$args" "$wait" "docs/$name.png" "$press"; then
    echo "screenshot: docs/$name.png"
  else
    echo "failed: $name" >&2
    status=1
  fi
done
exit "$status"
