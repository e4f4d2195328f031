#!/usr/bin/env bash
# Regenerates data/Countries.dat, the boundary file drawn over every product,
# from the coastlines and national borders of GSHHG in Debian's GMT packages
# (low resolution, which suits the 4 km grid). Installs GMT when it is missing.
# Run from anywhere; the same packages give the same file byte for byte.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

packages=(gmt gmt-gshhg-low python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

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
