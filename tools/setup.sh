#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Quorin needs to build, test and run, from Debian's packages.
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  libbz2-dev bzip2 pbzip2
  libnetcdf-dev libhdf5-dev zlib1g-dev libisal-dev
  googletest libgtest-dev libbenchmark-dev
  fonts-dejavu-core
  proj-bin gpsbabel
  xvfb xauth x11-apps imagemagick
  python3
  desktop-file-utils libxml2-utils man-db shared-mime-info file
  clang libclang-rt-14-dev
)

bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
