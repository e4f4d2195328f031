#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes data/landmask-9km.pbm, the land cells of the 2160 x 4320 product grid
# (cell centres, 5 arc-minutes), from the low-resolution GSHHG shorelines that
# Debian's GMT packages carry. The demo product generator reads it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-missing.sh gmt gmt-gshhg-low python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# GMT keeps a history file in the folder it runs in.
(cd "$work" && gmt grdlandmask -R-180/180/-90/90 -I5m -r -Dl -N0/1 -Gmask.nc && gmt grd2xyz mask.nc -ZTLc > mask.raw)
python3 - "$work/mask.raw" data/landmask-9km.pbm <<'PY'
import sys
width, height = 4320, 2160
cells = open(sys.argv[1], 'rb').read()
assert len(cells) == width * height
rows = []
for r in range(height):
    row = cells[r * width:(r + 1) * width]
    packed = bytearray(width // 8)
    for c, v in enumerate(row):
        if v:
            packed[c >> 3] |= 0x80 >> (c & 7)
    rows.append(bytes(packed))
with open(sys.argv[2], 'wb') as out:
    out.write(b'P4\n# land cells of the 5 arc-minute grid, row 0 at 90N, column 0 at 180W\n%d %d\n' % (width, height))
    out.write(b''.join(rows))
PY
echo "wrote data/landmask-9km.pbm"
