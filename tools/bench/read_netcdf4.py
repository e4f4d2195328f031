#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The reference read of the netCDF-4 benchmark: the whole chlor_a variable
into memory with python3-netCDF4, stored values as they are (no masking or
unpacking, which Quorin's --info does on top of its read).

    read_netcdf4.py PRODUCT.nc
"""
import sys

import netCDF4

with netCDF4.Dataset(sys.argv[1]) as nc:
    variable = nc.variables["chlor_a"]
    variable.set_auto_maskandscale(False)
    cells = variable[:]
    print(cells.shape, cells.dtype)
