#!/usr/bin/env bash
# The getting-started guide tried as its reader would: the library is installed into a prefix of
# its own ($HOME/kestrel, with HOME a scratch directory), which must hold the guide and the API
# reference under share/doc/kestrel; the guide's complete game is taken from the installed
# guide and built with the guide's own commands for such a prefix (pkg-config with its
# PKG_CONFIG_PATH and run path) and with its CMake file; then GAME_CHECK plays it. Every excerpt
# of the game that the guide shows on the way must stand in the complete listing, line for line
# and in order (blocks marked "not part of the game" aside).
# Usage: guide_test.sh BUILD_DIR GAME_CHECK   (needs an X display)
set -euo pipefail
build_dir=$1 game_check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export HOME=$work
prefix=$HOME/kestrel
env -u DESTDIR cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log"; fail "install"; }
guide=$prefix/share/doc/kestrel/getting-started.md
[ -f "$guide" ] || fail "no guide at share/doc/kestrel/getting-started.md"
[ -f "$prefix/share/doc/kestrel/html/index.html" ] ||
  fail "no API reference at share/doc/kestrel/html/index.html"

# Prints fenced block number $2 (from 1) of language $1, or every block of it with $2 = all,
# each followed by a line "@@end" (blocks after the line "<!-- not part of the game -->" left
# out).
blocks() {
  awk -v fence="\`\`\`$1" -v wanted="$2" '
    /^<!-- not part of the game -->$/ { aside = 1; next }
    !inside && $0 == fence { inside = 1; ++n; skip = aside; aside = 0; next }
    !inside && NF { aside = 0 }
    inside && $0 == "```" { inside = 0; if (!skip && (wanted == "all" || wanted == n)) print "@@end"; next }
    inside && !skip && (wanted == "all" || wanted == n) { print }' "$guide"
}

# The complete listing: the C block that begins with the file's name.
game=$work/game
mkdir -p "$game"
blocks c all | awk '
  BEGIN { block = "" }
  $0 == "@@end" { if (index(block, "/* rocks.c") == 1) { printf "%s", block; exit } block = ""; next }
  { block = block $0 "\n" }' >"$game/rocks.c"
[ -s "$game/rocks.c" ] || fail "no complete listing (a C block starting with /* rocks.c) in the guide"

# Every other C block: its non-empty lines stand in the listing in the same order.
blocks c all | awk -v listing="$game/rocks.c" '
  BEGIN { while ((getline line < listing) > 0) code[++lines] = line }
  $0 == "@@end" {
    if (count && first != code[1]) { # the listing itself aside
      at = 1
      for (i = 1; i <= count; ++i) {
        while (at <= lines && code[at] != excerpt[i]) ++at
        if (at > lines) { print "not in the listing: " excerpt[i]; bad = 1; break }
        ++at
      }
    }
    count = 0; next
  }
  NF { excerpt[++count] = $0; if (count == 1) first = $0 }
  END { exit bad }' || fail "an excerpt of the game differs from the complete listing"

# The guide's build commands for a prefix of one's own, without the line that runs the game.
commands=$(blocks sh all | awk '
  $0 == "@@end" { if (index(block, "PKG_CONFIG_PATH") && index(block, "rocks.c")) { printf "%s", block; exit } block = ""; next }
  $0 != "./rocks" { block = block $0 "\n" }')
[ -n "$commands" ] || fail "no pkg-config build command for rocks.c in the guide"
echo "== the guide's commands:"
echo "$commands"
(cd "$game" && bash -euo pipefail -c "$commands") || fail "the guide's build commands"
[ -x "$game/rocks" ] || fail "the guide's commands made no ./rocks"

echo "== the guide's CMake file"
mkdir -p "$work/cmake"
cp "$game/rocks.c" "$work/cmake/"
blocks cmake all | sed '/^@@end$/,$d' >"$work/cmake/CMakeLists.txt"
cmake -S "$work/cmake" -B "$work/cmake/build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" ||
  { cat "$work/cmake.log"; fail "configuring the guide's CMake file"; }
cmake --build "$work/cmake/build" >"$work/cmake-build.log" ||
  { cat "$work/cmake-build.log"; fail "building with the guide's CMake file"; }

echo "== playing"
KREL_GUIDE_GAME=$game/rocks "$game_check"
