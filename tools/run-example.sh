#!/usr/bin/env bash
# Installs what is missing, builds one program of KestrelLib (and only what it needs) and
# starts it: the speed test (default), another program of the table below by its name
# (`tools/run-example.sh thordemo`, `tools/run-example.sh glowdemo` for the glow demo on the
# legacy build), or any program given by its path under build/. Without a display it runs the
# program in a virtual X server of the program's screen size for a few seconds, saves a
# screenshot and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."

# name | program under build/ | its arguments in the virtual X server | virtual screen |
# seconds before the screenshot | screen point where the left button is held for it (none when
# empty: the glow demo glows while it is held)
programs=(
  "speedtest|demos/speedtest/speedtest||1024x768|4|"
  "example|examples/krel_clear_example|5|1280x1024|3|"
  "thordemo|demos/thordemo/thordemo||1280x1024|3|"
  "glowdemo|demos/glowdemo/glowdemo||1280x1024|3|250 175"
  "move_sprite|examples/move_sprite||1280x1024|3|"
  "sprite_sheet|examples/sprite_sheet||1280x1024|3|"
  "collisions|examples/collisions||1280x1024|3|"
  "text_font|examples/text_font||1280x1024|3|"
  "button_slider|examples/button_slider||1280x1024|3|"
  "explosion|examples/explosion||1280x1024|3|"
)

wanted=${1:-speedtest}
program=${wanted#build/} args="" screen=1280x1024 wait=3 press=""
for entry in "${programs[@]}"; do
  IFS='|' read -r name path entry_args entry_screen entry_wait entry_press <<<"$entry"
  if [ "$name" = "$wanted" ]; then
    program=$path args=$entry_args screen=$entry_screen wait=$entry_wait press=$entry_press
  fi
done
# Every program's target is named after its file.
target=$(basename "$program")

if [ -n "${DISPLAY:-}" ]; then
  tools/install-deps.sh build
else
  tools/install-deps.sh build headless
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
unknown() {
  echo "unknown program: $wanted (names: $(printf '%s ' "${programs[@]%%|*}"))" >&2
  exit 2
}
# The build's targets, as Make ("... name") or Ninja ("name: phony") lists them.
targets=$(cmake --build build --target help)
grep -qE "^(\.\.\. )?$target(:|$)" <<<"$targets" || unknown
cmake --build build -j"$(nproc)" --target "$target"
[ -x "build/$program" ] || unknown

if [ -n "${DISPLAY:-}" ]; then
  exec "build/$program"
fi

shot=$PWD/build/screenshot.png
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
  program=$1 args=$2 wait=$3 shot=$4 press=$5
  "$program" $args & pid=$!
  sleep "$wait"
  if [ -n "$press" ]; then
    xdotool mousemove $press mousedown 1
    sleep 0.5
  fi
  import -window root "$shot"
  if [ -n "$press" ]; then xdotool mouseup 1; fi
  # Escape (pressed and released) ends the speed test and the gallery'"'"'s examples; the example
  # ends by itself after the seconds it is given. A program still running a few seconds later (the Thor demo ends only
  # when its window closes) is ended here.
  xdotool key Escape
  for _ in 1 2 3 4 5; do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" || true
  else
    wait "$pid"
  fi' _ "build/$program" "$args" "$wait" "$shot" "$press"
echo "screenshot: $shot"
