#!/usr/bin/env bash
# Builds the libFuzzer targets of the engine's file readers with clang and replays their seed
# corpora (a quick regression run), or runs a real fuzz session of one target.
#   tools/run-fuzz.sh                      replay every corpus
#   tools/run-fuzz.sh pack_chunk 600       fuzz pack_chunk for 600 s on all cores
# Targets: bmp, tga, pack_open, pack_chunk, dxt, font_metrics, session, png. Crashes are written
# as crash-* in the current directory; replay one with build-fuzz/fuzz/<target>_fuzz crash-<hash>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/install-deps.sh
cmake -S . -B build-fuzz -DKREL_FUZZ=ON -DKREL_BUILD_TESTS=OFF -DKREL_BUILD_BENCHMARKS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target krel_fuzz

if [ $# -eq 0 ]; then
  ctest --test-dir build-fuzz/fuzz -L fuzz --output-on-failure
  exit
fi

target=$1
seconds=${2:-600}
scratch=$(mktemp -d "/tmp/${target}_corpus.XXXXXX")
echo "new inputs go to $scratch"
"build-fuzz/fuzz/${target}_fuzz" "$scratch" "fuzz/corpus/$target" \
  -max_total_time="$seconds" -jobs="$(nproc)" -workers="$(nproc)" -rss_limit_mb=2048
