#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The figures --info --region prints, worked out with numpy from a raw
float product (big-endian floats after a 2502-byte header, -32767 missing):
the reference of the region rows of bench.py, and a check of the figures.

    region_numpy.py PRODUCT COLUMNS ROWS WEST,SOUTH,EAST,NORTH
"""
import sys

import numpy as np


def main():
    path, columns, rows, region = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    west, south, east, north = (float(v) for v in region.split(","))
    cells = np.fromfile(path, dtype=">f4", offset=2502, count=columns * rows).reshape(rows, columns)
    lat = 90 - (np.arange(rows) + 0.5) * 180.0 / rows
    lon = -180 + (np.arange(columns) + 0.5) * 360.0 / columns
    span = (east if east >= west else east + 360) - west
    lon_in = np.mod(lon - west, 360) <= span
    lat_in = (lat >= south) & (lat <= north)
    box = cells[np.ix_(lat_in, lon_in)].astype(np.float64)
    weights = np.broadcast_to(np.cos(np.radians(lat[lat_in]))[:, None], box.shape)
    valid = box != -32767
    values = box[valid]
    print("Cells: %d\nValid cells: %d\nFill cells: %d" % (box.size, values.size, box.size - values.size))
    if values.size:
        positive = values[values > 0]
        print("Minimum: %.9g\nMaximum: %.9g\nMean: %.9g" % (values.min(), values.max(), values.mean()))
        print("Area-weighted mean: %.9g" % (np.sum(values * weights[valid]) / np.sum(weights[valid])))
        print("Geometric mean: %.9g" % np.exp(np.mean(np.log(positive))))
        q = np.percentile(values, [50, 5, 25, 75, 95])
        print("Median: %.9g\nPercentiles 5 25 75 95: %.9g %.9g %.9g %.9g" % tuple(q))


if __name__ == "__main__":
    main()
