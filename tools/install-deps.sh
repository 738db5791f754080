#!/usr/bin/env bash
# Installs the Debian packages KestrelLib needs. Only packages that are missing are installed.
# Usage: tools/install-deps.sh [GROUP...]   (no group: all of them)
#   build     compile the libraries, the tools, the demos and the examples
#   headless  run a program in a virtual X server and take screenshots
#   docs      the HTML API reference (Doxygen)
#   test      the tests, the fuzz targets and the formatting checks
set -euo pipefail

declare -A groups=(
  [build]="build-essential cmake pkg-config libsdl2-dev libgl-dev libglu1-mesa-dev
    libgl1-mesa-dri libx11-dev zlib1g-dev libpng-dev libdevil-dev libsquish-dev libfreetype-dev
    libfontconfig-dev fonts-liberation fonts-dejavu-core"
  [headless]="xvfb xauth xdotool x11-apps imagemagick"
  [docs]="doxygen"
  [test]="clang clang-format libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev"
)

wanted=("$@")
((${#wanted[@]})) || wanted=(build headless docs test)
packages=()
for group in "${wanted[@]}"; do
  if [ -z "${groups[$group]+set}" ]; then
    echo "unknown group: $group (groups: ${!groups[*]})" >&2
    exit 2
  fi
  # shellcheck disable=SC2206 # a group is a list of words
  packages+=(${groups[$group]})
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
