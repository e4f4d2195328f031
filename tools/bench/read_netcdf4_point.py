#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The reference of the series benchmark: the same cell read from each of
many netCDF-4 products with python3-netCDF4, one file after another, as a
script that follows a point through a folder would (masked and unpacked, as
the library gives values by default).

    read_netcdf4_point.py LON LAT PRODUCT.nc...
"""
import math
import sys

import netCDF4


def main():
    lon, lat = float(sys.argv[1]), float(sys.argv[2])
    for path in sys.argv[3:]:
        with netCDF4.Dataset(path) as nc:
            variable = nc.variables["chlor_a"]
            rows, columns = variable.shape
            row = min(rows - 1, int(math.floor((90 - lat) * rows / 180)))
            column = min(columns - 1, int(math.floor((lon + 180) * columns / 360)))
            print("%s,%s" % (path, variable[row, column]))


if __name__ == "__main__":
    main()
