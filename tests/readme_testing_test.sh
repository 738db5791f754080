#!/usr/bin/env bash
# The README's "Testing your game" steps, run as written on a game of the examples gallery
# (move_sprite as ./game): a session recorded with real key presses (xdotool), frames captured
# from its replay and kept as the expected ones, captured again and compared with krelshot.
# Usage: readme_testing_test.sh SOURCE_DIR BUILD_DIR   (needs an X display for the recording)
set -euo pipefail
source_dir=$1 build_dir=$2
readme=$source_dir/README.md
work=$(mktemp -d)
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Prints the first line of a fenced sh block of the section "Testing your game" that holds $1.
command_with() {
  awk -v mark="$1" '
    /^## / { section = ($0 == "## Testing your game") }
    section && /^ *```sh$/ { inside = 1; next }
    section && /^ *```$/ { inside = 0; next }
    section && inside && index($0, mark) { sub(/^ +/, ""); print; exit }' "$readme"
}

record=$(command_with 'KREL_RECORD=')
capture=$(command_with 'KREL_CAPTURE=')
keep=$(command_with 'mv frames golden')
compare=$(command_with 'krelshot')
for c in record capture keep compare; do
  [ -n "${!c}" ] || fail "no $c command in the README's section \"Testing your game\""
done

ln -s "$build_dir/examples/move_sprite" "$work/game"
export PATH=$build_dir/tools/krelshot:$PATH
cd "$work"

echo "== record: $record"
bash -c "$record" &
game_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$game_pid" | head -n 1) || true
[ -n "$window" ] || fail "the recorded game shows no window"
xdotool windowfocus --sync "$window"
sleep 1
xdotool keydown Right
sleep 1
xdotool keyup Right keydown Down
sleep 1
xdotool keyup Down
sleep 0.5
xdotool key Escape
timeout 30 tail --pid="$game_pid" -f /dev/null || fail "the recorded game did not end on Escape"
wait "$game_pid" || fail "the recorded game failed"
game_pid=
[ -s session.krs ] || fail "no session recorded"

echo "== capture: $capture"
bash -c "$capture" || fail "the capture command"
ls frames/frame-000030.png frames/frame-000062.png >/dev/null || fail "listed frames not captured"
echo "== keep: $keep"
bash -c "$keep" || fail "keeping the frames"
echo "== capture again, compare: $compare"
bash -c "$capture" || fail "the capture command, second run"
bash -c "$compare" || fail "the replayed frames differ from the first replay's"
echo "README testing steps ran"
