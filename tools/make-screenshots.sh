#!/usr/bin/env bash
# Regenerates the screenshots of the demos and examples under docs/: builds them, runs each in
# a virtual X server of its own and saves a small PNG of its window as docs/<name>.png.
# Usage: tools/make-screenshots.sh [BUILD_DIR [NAME...]]   (default: build, every program)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
names=("${@:2}")

tools/install-deps.sh build headless

# name | program in the build directory | its arguments | screen | seconds before the shot |
# xdotool commands run then, before the shot (WINDOW stands for the program's window)
programs=(
  "example|examples/krel_clear_example|10|800x600|2|"
  "speedtest|demos/speedtest/speedtest||1024x768|4|"
  "thordemo|demos/thordemo/thordemo||640x480|2|"
  "glowdemo|demos/glowdemo/glowdemo||640x480|2|mousemove --window WINDOW 250 175 mousedown 1 sleep 0.5"
  "move_sprite|examples/move_sprite||800x600|2|"
  "sprite_sheet|examples/sprite_sheet||800x600|2|"
  "collisions|examples/collisions||800x600|2|mousemove --window WINDOW 462 344 sleep 1.5"
  "text_font|examples/text_font||800x600|2|"
  "button_slider|examples/button_slider||800x600|2|mousemove --window WINDOW 160 395 sleep 0.5"
  "explosion|examples/explosion||800x600|2|mousemove --window WINDOW 160 128 click 1 sleep 0.3"
)

# The programs asked for (all without names); only they and what they need are built.
if ((${#names[@]})); then
  chosen=()
  for entry in "${programs[@]}"; do
    for name in "${names[@]}"; do
      [ "${entry%%|*}" = "$name" ] && chosen+=("$entry")
    done
  done
  programs=("${chosen[@]}")
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for entry in "${programs[@]}"; do
  IFS='|' read -r _ program _ <<<"$entry"
  targets+=("$(basename "$program")")
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# Runs inside the virtual X server: starts the program, waits for its window, lets it draw,
# runs the actions, saves the window as a PNG at most 512 pixels wide and ends the program.
shoot='
  program=$1 args=$2 wait=$3 out=$4 action=$5
  "$program" $args & pid=$!
  window=$(timeout 20 xdotool search --sync --pid "$pid" | head -n 1) || true
  if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null
    echo "no window from $program" >&2
    exit 1
  fi
  sleep "$wait"
  if [ -n "$action" ]; then xdotool ${action//WINDOW/$window}; fi
  import -window "$window" png:- |
    convert - -resize "512x512>" -strip -define png:compression-level=9 "$out"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true'

export LIBGL_ALWAYS_SOFTWARE=1
mkdir -p docs
status=0
for entry in "${programs[@]}"; do
  IFS='|' read -r name program args screen wait action <<<"$entry"
  if [ ! -x "$build/$program" ]; then
    echo "skipped $name: $build/$program is not built"
    continue
  fi
  if xvfb-run -a -s "-screen 0 ${screen}x24" bash -c "$shoot" _ \
    "$build/$program" "$args" "$wait" "docs/$name.png" "$action"; then
    echo "screenshot: docs/$name.png"
  else
    echo "failed: $name" >&2
    status=1
  fi
done
exit "$status"
