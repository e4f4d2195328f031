#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Quorin needs to build, test and run, from Debian's packages.
# Safe to run again: only missing packages are installed.
# Usage: bash tools/setup.sh [--build]
#   --build  only what building the program needs (the package build)
set -euo pipefail

build_packages=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  libbz2-dev libnetcdf-dev libhdf5-dev zlib1g-dev libisal-dev
  libgif-dev libgdal-dev libavcodec-dev libavformat-dev libswscale-dev libavutil-dev
)
if [ "${1:-}" = "--build" ]; then
  exec bash "$(dirname "$0")/install-missing.sh" "${build_packages[@]}"
fi

packages=(
  "${build_packages[@]}"
  bzip2 pbzip2
  googletest libgtest-dev libbenchmark-dev
  ffmpeg
  fonts-dejavu-core
  proj-bin gpsbabel
  # the tests read exported GeoTIFFs back as another program would, and
  # list and read a KMZ's entries
  gdal-bin unzip
  xvfb xauth x11-apps imagemagick
  python3
  # the benchmarks' reference reads of netCDF-4 products, and the tests'
  # independent reading of their cells
  python3-netcdf4 time
  desktop-file-utils libxml2-utils man-db shared-mime-info libglib2.0-bin file
  clang libclang-rt-14-dev
)

bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
