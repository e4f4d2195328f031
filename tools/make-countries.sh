#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates data/Countries.dat, the boundary file drawn over every product,
# from the coastlines and national borders of GSHHG in Debian's GMT packages
# (low resolution, which suits the 4 km grid). Installs GMT when it is missing.
# Run from anywhere; the same packages give the same file byte for byte.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/tools/install-missing.sh" gmt gmt-gshhg-low python3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# The data of the gmt-gshhg-low package itself, whatever GMT is set up to use.
gshhg=(--DIR_GSHHG=/usr/share/gmt-gshhg)
# Whole globe, low resolution; shores of all levels around features of at
# least 10 square kilometres; national borders.
gmt coast -Rd -Dl -A10 -W -M "${gshhg[@]}" > shores.txt
gmt coast -Rd -Dl -N1 -M "${gshhg[@]}" > borders.txt

python3 "$root/tools/make-countries.py" shores.txt borders.txt "$root/data/Countries.dat"
echo "GMT $(gmt --version), $(dpkg-query -W -f='${Package} ${Version}' gmt-gshhg-low)"
