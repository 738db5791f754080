#!/usr/bin/env bash
# Golden-image tests of the demos and the example: each program runs under the fixed clock in a
# virtual X server of its own, with listed frames captured and an end after the last of them
# (the glow demo replays a recorded input session that moves the bulb and holds the button), and
# the captures are compared with the expected frames under tests/golden/NAME/ by krelshot.
#
#   tools/golden.sh check [BUILD_DIR]        compare (exit status 1 when a frame differs; the
#                                            difference images are kept, their path printed)
#   tools/golden.sh regenerate [BUILD_DIR]   write the expected frames anew after an intended
#                                            change (then look at them and commit them)
#   tools/golden.sh record [BUILD_DIR]       record the glow demo's input session anew
#
# BUILD_DIR is build/ by default; it must hold the programs and tools/krelshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-check}
build=$(cd "${2:-$root/build}" && pwd)
golden=$root/tests/golden
export LIBGL_ALWAYS_SOFTWARE=1

# name | program under the build directory | its arguments | virtual screen | frames captured
# (the program ends after the last) | fixed step in ms | input session replayed (under
# tests/golden/)
programs=(
  "speedtest|demos/speedtest/speedtest||1024x768|1,60,150|16|"
  "thordemo|demos/thordemo/thordemo||640x480|1,20,45|16|"
  "glowdemo|demos/glowdemo/glowdemo||640x480|60,150,240,340,450|16|glowdemo.krs"
  "example|examples/krel_clear_example||800x600|1,5|16|"
)

work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

# Runs program $2 (arguments $3) in a virtual X server of size $4 with the run switches set,
# capturing frames $5 under the fixed step $6 into directory $1, replaying session $7 if any.
run() {
  local out=$1 program=$2 args=$3 screen=$4 frames=$5 step=$6 session=$7
  mkdir -p "$out"
  # The demos read their images beside the program.
  (cd "$(dirname "$program")" &&
    KREL_FIXED_STEP=$step KREL_CAPTURE=$out KREL_CAPTURE_FRAMES=$frames \
      KREL_EXIT_AFTER=${frames##*[,-]} KREL_REPLAY=$session \
      xvfb-run -a -s "-screen 0 ${screen}x24" timeout 120 "$program" $args >"$out.log" 2>&1) ||
    { cat "$out.log"; echo "golden: $(basename "$program") failed" >&2; return 1; }
}

case $mode in
check | regenerate)
  status=0
  for entry in "${programs[@]}"; do
    IFS='|' read -r name program args screen frames step session <<<"$entry"
    [ -n "$session" ] && session=$golden/$session
    run "$work/$name" "$build/$program" "$args" "$screen" "$frames" "$step" "$session"
    if [ "$mode" = regenerate ]; then
      rm -rf "${golden:?}/$name"
      mkdir -p "$golden/$name"
      cp "$work/$name"/*.png "$golden/$name/"
      echo "golden: $name: $(ls "$golden/$name" | tr '\n' ' ')"
    else
      # Mesa's software rasteriser draws the same frames on every machine of one version;
      # a little room for another version's rounding.
      mkdir -p "$work/diff-$name"
      if ! "$build/tools/krelshot/krelshot" -q -t 4 -p 64 -d "$work/diff-$name" \
        "$golden/$name" "$work/$name"; then
        kept=$(mktemp -d /tmp/krel-golden-XXXXXX)
        cp -r "$work/$name" "$work/diff-$name" "$kept/"
        echo "golden: $name differs; frames and difference images in $kept" >&2
        status=1
      fi
    fi
  done
  [ "$status" -eq 0 ] && [ "$mode" = check ] && echo "golden: every frame matches"
  exit "$status"
  ;;
record)
  # The bulb moves into the window, the left button goes down, the bulb moves with it held,
  # the button comes up and the window is closed.
  program=$build/demos/glowdemo/glowdemo
  (cd "$(dirname "$program")" &&
    KREL_FIXED_STEP=16 KREL_RECORD=$golden/glowdemo.krs \
      xvfb-run -a -s "-screen 0 640x480x24" bash -c '
        "$1" & pid=$!
        window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
        [ -n "$window" ] || { kill "$pid"; exit 1; }
        xdotool mousemove 100 100; sleep 0.5
        xdotool mousemove 250 175; sleep 0.5
        xdotool mousedown 1; sleep 0.5
        for x in 270 290 310 330 350; do xdotool mousemove "$x" 200; sleep 0.1; done
        sleep 0.5
        xdotool mouseup 1; sleep 0.5
        "$2" "$window"
        wait "$pid"' _ "$program" "$build/tests/x11_close_window")
  echo "golden: recorded $golden/glowdemo.krs; choose the glow demo's frames from its log"
  ;;
*)
  echo "usage: tools/golden.sh check|regenerate|record [BUILD_DIR]" >&2
  exit 2
  ;;
esac
