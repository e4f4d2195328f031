#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the seed corpus of MappingFuzz: the views of the mapping tests (every
# kind on a 400 x 200 raster about 10 E, 30 N; the viewer's global grid; the
# conic, polar, panel and rotated cases) with a few points each.
import os
import struct
import sys

ops = dict(CentreLon=0, CentreLat=1, LonSpan=2, LatSpan=3, Std1=4, Std2=5, XOffset=6, YOffset=7, Rotation=8, Panel=9)
ints = {'XOffset', 'YOffset', 'Panel'}
points = [(0, 0, 0, 0), (10, 30, 200, 100), (180, 90, 399, 199), (-180, -90, -1, -1), (-1.7, -120.6, 8639, 4319)]

def seed(kind, height, width, records):
    out = struct.pack('<Bii', kind, height, width) + struct.pack('<B', len(records))
    for name, value in records:
        out += struct.pack('<B', ops[name]) + struct.pack('<i' if name in ints else '<f', value)
    for lon, lat, px, py in points:
        out += struct.pack('<ffii', lon, lat, px, py)
    return out

view = [('CentreLon', 10), ('CentreLat', 30), ('LonSpan', 60), ('LatSpan', 40)]
seeds = {f'kind{k:02d}': seed(k, 200, 400, view) for k in range(1, 15)}
seeds['global'] = seed(1, 4320, 8640, [])
seeds['conic-secant'] = seed(10, 200, 400, view + [('Std1', 20), ('Std2', 60)])
seeds['polar-south'] = seed(9, 200, 400, [('CentreLat', -70), ('LatSpan', 30)])
seeds['vdg-panel'] = seed(12, 200, 400, [('Panel', 5)])
seeds['rotated'] = seed(3, 200, 400, view + [('Rotation', 30), ('XOffset', -7), ('YOffset', 3)])

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus', 'MappingFuzz')
os.makedirs(folder, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)
