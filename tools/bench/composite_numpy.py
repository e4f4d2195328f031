#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The reference for quorin --composite --method mean: numpy reads each raw
float product whole, adds its valid cells to a float64 sum and a uint16
count, and python3-netCDF4 writes the mean and the count deflated at level 4
behind the shuffle filter in chunks of whole rows.

    composite_numpy.py OUT.nc ROWS COLUMNS PRODUCT...
"""
import sys

import netCDF4
import numpy as np

HEADER = 2502
FILL = np.float32(-32767.0)


def main():
    out, rows, columns = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    sums = np.zeros((rows, columns), np.float64)
    counts = np.zeros((rows, columns), np.uint16)
    for path in sys.argv[4:]:
        cells = np.fromfile(path, dtype=">f4", count=rows * columns, offset=HEADER).reshape(rows, columns)
        valid = cells != FILL
        sums[valid] += cells[valid]
        counts += valid
    with np.errstate(invalid="ignore", divide="ignore"):
        mean = np.where(counts > 0, sums / counts, FILL).astype(np.float32)
    chunk = (max(1, (1 << 20) // (columns * 4)), columns)
    with netCDF4.Dataset(out, "w", format="NETCDF4") as nc:
        nc.createDimension("lat", rows)
        nc.createDimension("lon", columns)
        v = nc.createVariable("chlor_a", "f4", ("lat", "lon"), zlib=True, complevel=4, shuffle=True,
                              chunksizes=chunk, fill_value=FILL)
        v[:] = mean
        c = nc.createVariable("count", "u2", ("lat", "lon"), zlib=True, complevel=4, shuffle=True, chunksizes=chunk)
        c[:] = counts


if __name__ == "__main__":
    main()
