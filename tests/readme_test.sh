#!/usr/bin/env bash
# The README's "Build against the library" section, tried as a newcomer would: the library is
# installed (into a temporary prefix), the README's minimal program is built with the README's
# pkg-config command and with its CMake snippet, and each program must open its window "Game",
# draw it in the clear colour and end with status 0 when the window is closed.
# Usage: readme_test.sh SOURCE_DIR BUILD_DIR CLOSE_WINDOW_TOOL   (needs an X display)
set -euo pipefail
source_dir=$1 build_dir=$2 close_window=$3
readme=$source_dir/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Prints the first fenced block of language $1 whose text holds $2.
snippet() {
  awk -v fence="\`\`\`$1" -v mark="$2" '
    !inside && $0 == fence { inside = 1; block = ""; next }
    inside && $0 == "```" { inside = 0; if (index(block, mark)) { printf "%s", block; exit } next }
    inside { block = block $0 "\n" }' "$readme"
}

mkdir -p "$work/pkg-config" "$work/cmake"
snippet c 'int main' >"$work/pkg-config/game.c"
cp "$work/pkg-config/game.c" "$work/cmake/game.c"
snippet cmake 'find_package(KestrelLib' >"$work/cmake/CMakeLists.txt"
build_command=$(snippet sh 'pkg-config' | grep 'pkg-config' || true)
[ -s "$work/pkg-config/game.c" ] || fail "no C program in the README"
[ -s "$work/cmake/CMakeLists.txt" ] || fail "no CMake snippet with find_package in the README"
[ -n "$build_command" ] || fail "no pkg-config command in the README"

prefix=$work/prefix
env -u DESTDIR cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log"; fail "install"; }
pc_file=$(find "$prefix" -name kestrel.pc)
# The current build's library (the legacy build's, of the same name, has a directory of its own).
library=$(find "$prefix" -name 'libKestrelLib.so.0' -not -path '*/kestrel-legacy/*')

echo "== pkg-config: $build_command"
(cd "$work/pkg-config" && PKG_CONFIG_PATH=$(dirname "$pc_file") bash -c "$build_command") ||
  fail "the README's pkg-config command"

echo "== CMake: find_package"
cmake -S "$work/cmake" -B "$work/cmake/build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" ||
  { cat "$work/cmake.log"; fail "configuring the README's CMake snippet"; }
cmake --build "$work/cmake/build" || fail "building the README's CMake snippet"

# Runs a program: its window "Game" must appear and show the clear colour (0.1, 0.2, 0.4);
# closed like a user closes it, the program must end with status 0.
run_game() {
  local program=$1 window pixel status=0
  "$program" &
  local pid=$!
  window=$(timeout 20 xdotool search --sync --name '^Game$' | head -n 1) || true
  if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null || true
    fail "$program: no window \"Game\""
  fi
  sleep 1 # some frames
  pixel=$(import -window "$window" -crop 1x1+320+240 -depth 8 txt:- | grep -o '([0-9, ]*' | head -n 1 | tr -d '( ')
  "$close_window" "$window"
  timeout 20 tail --pid="$pid" -f /dev/null || { kill "$pid"; fail "$program: did not end when closed"; }
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "$program ended with status $status"
  IFS=, read -r r g b _ <<<"$pixel"
  for pair in "$r 26" "$g 51" "$b 102"; do
    set -- $pair
    [ $(($1 - $2)) -le 2 ] && [ $(($2 - $1)) -le 2 ] ||
      fail "$program: window shows ($pixel), not the clear colour"
  done
  echo "$program: window shown ($pixel), closed, status 0"
}

# A system library directory gets ldconfig from the install; the temporary prefix is not one,
# so the pkg-config build finds the library through LD_LIBRARY_PATH. CMake gives its build a
# run path into the prefix by itself.
LD_LIBRARY_PATH=$(dirname "$library") run_game "$work/pkg-config/game"
run_game "$work/cmake/build/game"

# The README's steps for a prefix of one's own, as written with DIR for the prefix: the program
# they build finds the library through its run path alone.
echo "== pkg-config under a prefix of one's own"
custom=$(snippet sh 'PKG_CONFIG_PATH=DIR' | sed "s|DIR|$prefix|g")
[ -n "$custom" ] || fail "no steps for a prefix of one's own in the README"
mkdir -p "$work/prefix-steps"
cp "$work/pkg-config/game.c" "$work/prefix-steps/game.c"
(cd "$work/prefix-steps" && env -u PKG_CONFIG_PATH -u LD_LIBRARY_PATH bash -c "$custom") ||
  fail "the README's steps for a prefix of one's own"
LD_LIBRARY_PATH= run_game "$work/prefix-steps/game"
echo "README snippets built and ran"
