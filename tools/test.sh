#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Quorin twice (Release, and with the address
# and undefined-behaviour sanitizers) and runs every test in both builds; the
# Release build is also installed into a temporary prefix and checked; last,
# every fuzz target runs for a short bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
bash tools/check-install.sh build

# Each benchmark runs once, briefly, so that none of them can rot; the
# figures are not judged here (tools/bench.sh measures).
for bench in build/bin/bench_*; do
  [ -x "$bench" ] || continue
  echo "Smoke run of $bench"
  "$bench" --benchmark_min_time=0 >/dev/null
done

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORIN_SANITIZE=ON -DQUORIN_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Every fuzz target, built with clang, runs briefly on its seed corpus.
bash tools/fuzz.sh all 30
