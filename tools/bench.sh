#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quorin and its benchmarks, makes 4 km and 9 km demo products of both
# cell encodings, and prints one table of side-by-side timings against the
# reference tools (bzip2, lbzip2, a memory floor, gdaldem, a python3-netCDF4
# read of the 4 km product as netCDF-4, numpy working out the figures of a
# region), with medians of five runs; then --series over 240 4 km products,
# netCDF-4 and raw, against a python3-netCDF4 loop reading the same cell from
# each file, and --animate over 240 monthly 9 km products; then --composite
# over 3 and 30 4 km products against numpy and python3-netCDF4 doing the same.
# Usage: bash tools/bench.sh [--runs N] [--grids 4km,9km] [--cells float,index]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/install-missing.sh lbzip2 gdal-bin time python3-netcdf4
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
work=${QUORIN_BENCH_DIR:-build/bench-products}
mkdir -p "$work"
uname -srm
grep -m1 'model name' /proc/cpuinfo || true
echo "processors: $(nproc)"
python3 tools/bench/bench.py build "$work" "$@"
python3 tools/bench/bench_series.py build "$work" "$@"
python3 tools/bench/bench_composite.py build "$work" "$@"
