#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the seed corpus of RawProductFuzz from the shapes the product tests
# write: a 2502-byte head with the marker word at byte 28, a wrong marker, a
# head too short for the marker, and heads that start as HDF4 files with the
# data descriptor of the raster (offset 2502, at byte 22), each with claims of
# both grids, cut short and whole.
import os
import struct
import sys

HDF4_MAGIC = bytes([0x0E, 0x03, 0x13, 0x01])
SMALL, LARGE = 2160 * 4320, 4320 * 8640

def prefix(float_name, how, word=0x80000):
    return bytes([(how << 1) | (1 if float_name else 0)]) + struct.pack('<Q', word)

def head(marker=2502, hdf4_length=None, size=2502):
    out = bytearray(size)
    if hdf4_length is not None:
        out[0:4] = HDF4_MAGIC
        out[4:10] = struct.pack('>HI', 2, 0)                  # two descriptors, no next block
        out[10:22] = struct.pack('>HHII', 30, 1, 0, 0)        # a version descriptor
        out[22:34] = struct.pack('>HHII', 702, 2, 2502, hdf4_length)
    if size >= 30:
        out[28:30] = struct.pack('>H', marker)
    return bytes(out)

seeds = {
    'index-9km': prefix(False, 1, 0x80001) + head(),
    'index-4km': prefix(False, 2, 0x80001) + head(),
    'float-9km': prefix(True, 3) + head(),
    'float-9km-cut-short': prefix(True, 1, 0x80001) + head(),
    'float-4km': prefix(True, 4) + head(),
    'wrong-marker': prefix(False, 1, 0x80001) + head(marker=2500),
    'too-short': prefix(False, 0) + head(size=20),
    'no-grid': prefix(False, 6, 100) + head(),
    'hdf4-index-9km': prefix(False, 1, 0x80001) + head(hdf4_length=SMALL * 2),
    'hdf4-index-4km-cut-to-9km': prefix(False, 5, 30000000) + head(hdf4_length=LARGE * 2),
    'hdf4-float-4km': prefix(True, 4) + head(hdf4_length=LARGE * 4),
}

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus', 'RawProductFuzz')
os.makedirs(folder, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)
