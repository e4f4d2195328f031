#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program icon data/icons/quorin.svg to the PNG sizes of the
# hicolor icon theme, into data/icons/hicolor/SIZExSIZE/apps/quorin.png.
# The PNGs are committed; run this again after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-missing.sh librsvg2-bin

svg=data/icons/quorin.svg
for size in 16 22 24 32 48 64 128 256; do
  folder=data/icons/hicolor/${size}x${size}/apps
  mkdir -p "$folder"
  rsvg-convert --width "$size" --height "$size" "$svg" --output "$folder/quorin.png"
done
echo "Rendered $svg into data/icons/hicolor/"
