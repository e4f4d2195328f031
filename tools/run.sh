#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Quorin and opens the viewer on PRODUCT, or
# on the synthetic demo product when no file is given. Without a display the
# product is drawn to a PNG instead, and its path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
# Only what runs here: the program and the demo maker, not the tests and
# benchmarks (tools/test.sh builds those).
cmake --build build -j "$(nproc)" --target quorin make_demo_product

product="${1:-}"
if [ -z "$product" ]; then
  demo_dir=build/demo
  demo=$demo_dir/A20230012023031.L3m_MO_CHL_chlor_a_9km
  if [ ! -f "$demo.bz2" ]; then
    echo "Making the synthetic demo product $demo.bz2 ..."
    mkdir -p "$demo_dir"
    build/bin/make_demo_product data/landmask-9km.pbm 9km float "$demo"
    bzip2 -f "$demo"
  fi
  product=$demo.bz2
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/quorin "$product"
fi
picture=$PWD/build/quorin-view.png
echo "No display was found, so the viewer cannot open its window."
echo "Drawing $product as the viewer shows it instead ..."
build/bin/quorin --render "$picture" "$product"
echo "The picture is at $picture"
