#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a netCDF-4 L3m-like product from a raw float demo product, laid out
as the archive's 4 km netCDF-4 files are: chlor_a as 4320 x 8640 floats,
north row first, in chunks of 64 x 64 cells compressed with shuffle and
deflate (level 4), missing cells -32767, with lat and lon coordinates.

    make_netcdf4_product.py RAW_FLOAT_PRODUCT OUT.nc
"""
import sys

import netCDF4
import numpy

HEADER_BYTES = 2502  # where the raw layout's cells start


def main():
    raw, out = sys.argv[1], sys.argv[2]
    cells = numpy.fromfile(raw, dtype=">f4", offset=HEADER_BYTES)
    rows = int(round((cells.size / 2) ** 0.5))
    columns = 2 * rows
    cells = cells[: rows * columns].reshape(rows, columns).astype("<f4")
    cells[~numpy.isfinite(cells)] = -32767
    with netCDF4.Dataset(out, "w", format="NETCDF4") as nc:
        nc.createDimension("lat", rows)
        nc.createDimension("lon", columns)
        lat = nc.createVariable("lat", "f4", ("lat",))
        lat.units = "degrees_north"
        lat[:] = 90 - (numpy.arange(rows) + 0.5) * 180 / rows
        lon = nc.createVariable("lon", "f4", ("lon",))
        lon.units = "degrees_east"
        lon[:] = -180 + (numpy.arange(columns) + 0.5) * 360 / columns
        chl = nc.createVariable("chlor_a", "f4", ("lat", "lon"), zlib=True, complevel=4, shuffle=True,
                                chunksizes=(64, 64), fill_value=-32767.0)
        chl.long_name = "Chlorophyll Concentration, OCI Algorithm"
        chl.units = "mg m^-3"
        chl.valid_min = numpy.float32(0.001)
        chl.valid_max = numpy.float32(100.0)
        chl[:] = cells
        nc.time_coverage_start = "2023-01-01T00:00:00.000Z"
        nc.time_coverage_end = "2023-01-31T23:59:59.000Z"


if __name__ == "__main__":
    main()
