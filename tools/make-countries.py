#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Converts GMT's polyline dumps of shorelines and national borders into the
binary boundary file Countries.dat.

Usage: make-countries.py SHORES.txt BORDERS.txt OUTPUT.dat

Both inputs are GMT multisegment text ("> ... Level N" headers, then one
"lon<TAB>lat" per line) as written by `gmt coast -M`. GMT cuts every line at
the edges of its storage bins, so the pieces are joined again end to end.

The output is a sequence of records, every integer little-endian:
  int32 N, uint8 type, then N times (int16 lon, int16 lat) in minutes of arc.
Types: 0 coast of the land, 1 lake shores and islands in lakes, 4 national
borders.

The viewer closes every record with a line from its last vertex back to its
first. Closed rings are written as they are; an open line (a border, or a
shore cut at the date line) is written there and back again, so that its
closing line has no length.
"""

import struct
import sys
from collections import defaultdict

COAST = 0
INLAND_SHORE = 1
NATIONAL_BORDER = 4

FULL_TURN = 360 * 60


def to_minutes(degrees):
    # Python rounds halves to even.
    return int(round(degrees * 60.0))


def read_dump(path):
    """Pieces as (level, [(lon, lat), ...]) in minutes, repeats merged."""
    pieces = []
    level, points = None, []

    def finish():
        if len(points) >= 2:
            pieces.append((level, list(points)))

    with open(path, encoding="ascii") as dump:
        for line in dump:
            if line.startswith(">"):
                finish()
                level = int(line.rsplit("Level", 1)[1])
                points = []
                continue
            fields = line.split()
            if len(fields) < 2:
                continue
            point = (to_minutes(float(fields[0])), to_minutes(float(fields[1])))
            if points and abs(point[0] - points[-1][0]) > FULL_TURN // 2:
                # A wrap across the date line: the line is cut there.
                finish()
                points = []
            if not points or points[-1] != point:
                points.append(point)
    finish()
    return pieces


def take(index, point, used):
    for i in index.get(point, ()):
        if not used[i]:
            used[i] = True
            return i
    return None


def join(pieces):
    """Joins pieces whose ends meet; the order of the input is kept."""
    used = [False] * len(pieces)
    starts, ends = defaultdict(list), defaultdict(list)
    for i, piece in enumerate(pieces):
        starts[piece[0]].append(i)
        ends[piece[-1]].append(i)
    chains = []
    for i, piece in enumerate(pieces):
        if used[i]:
            continue
        used[i] = True
        chain = list(piece)
        while chain[0] != chain[-1]:
            j = take(starts, chain[-1], used)
            if j is not None:
                chain += pieces[j][1:]
                continue
            j = take(ends, chain[-1], used)
            if j is not None:
                chain += pieces[j][-2::-1]
                continue
            break
        while chain[0] != chain[-1]:
            j = take(ends, chain[0], used)
            if j is not None:
                chain = pieces[j][:-1] + chain
                continue
            j = take(starts, chain[0], used)
            if j is not None:
                chain = pieces[j][:0:-1] + chain
                continue
            break
        chains.append(chain)
    return chains


def record_points(chain):
    if chain[0] == chain[-1]:
        return chain
    return chain + chain[-2::-1]


def records(chains, segment_type):
    for chain in chains:
        if len(set(chain)) < 2:
            continue
        points = record_points(chain)
        data = struct.pack("<iB", len(points), segment_type)
        data += b"".join(struct.pack("<hh", lon, lat) for lon, lat in points)
        yield data, len(points)


def main(shores_path, borders_path, output_path):
    shores = read_dump(shores_path)
    borders = read_dump(borders_path)
    groups = [
        ([p for level, p in shores if level == 1], COAST),
        ([p for level, p in shores if level != 1], INLAND_SHORE),
        ([p for _, p in borders], NATIONAL_BORDER),
    ]
    count = vertices = 0
    with open(output_path, "wb") as output:
        for pieces, segment_type in groups:
            for data, n in records(join(pieces), segment_type):
                output.write(data)
                count += 1
                vertices += n
    print(f"{output_path}: {count} records, {vertices} vertices", file=sys.stderr)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
