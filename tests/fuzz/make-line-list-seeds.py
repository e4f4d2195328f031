#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the seed corpus of LineListFuzz from the cartography fixtures: the
# track file written by the GPS converter, the first records of the shipped
# boundary file, small shoreline files of each header length and byte order,
# and text line files. The first byte of each seed selects the extension and
# whether text lines are accepted (see LineListFuzz.cpp).
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.join(here, '..', '..')

def selector(accept_text=False, extension=0, window=0):
    return bytes([(1 if accept_text else 0) | extension << 1 | window << 3])

def boundary_head(limit=3000):
    data = open(os.path.join(root, 'data', 'Countries.dat'), 'rb').read()
    at = 0
    while at + 5 <= len(data):
        count = struct.unpack_from('<i', data, at)[0]
        end = at + 5 + 4 * count
        if end > limit:
            break
        at = end
    return data[:at]

def shoreline(header_words=11, big=False, version=9, polygons=3, points=5):
    order = '>' if big else '<'
    out = b''
    for pid in range(polygons):
        words = [pid, points, 1 | version << 8, 0, 0, 0, 0, 1000, 0 if header_words < 10 else 3, 0, 0][:header_words]
        out += struct.pack(order + '%dI' % header_words, *words)
        for i in range(points):
            out += struct.pack(order + 'ii', (pid * 10 + i) * 1000000, (i - 2) * 1000000)
    return out

track = open(os.path.join(here, '..', 'cartography', 'fixtures', 'gpsbabel-track.gpx'), 'rb').read()
text = b'# -b\n10.5\t45.25\n11.5\t46.0\n# -b\n-120.6\t-1.7\n12,5\t47\n'
seeds = {
    'countries-head.dat': selector(extension=0) + boundary_head(),
    'countries-cut-record.dat': selector(extension=0, window=3) + boundary_head()[:-3],
    'gpsbabel-track.gpx': selector(extension=1) + track,
    'gpsbabel-track-utf8-mark.gpx': selector(extension=2) + b'\xef\xbb\xbf' + track[:800] + b'\n</trkseg>\n',
    'shoreline-44.b': selector(window=1) + shoreline(),
    'shoreline-40-big-endian.b': selector(window=2) + shoreline(header_words=10, big=True, version=0),
    'shoreline-36.b': selector(window=5) + shoreline(header_words=9, version=0),
    'text-lines-accepted.txt': selector(accept_text=True, extension=3) + text,
    'text-lines-refused.txt': selector(extension=3) + text,
    'text-lines-utf16.txt': selector(accept_text=True, extension=3) + b'# -b' + '\n1.5\t2.5\n3.5\t4.5\n'.encode('utf-16-le'),
}

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'corpus', 'LineListFuzz')
os.makedirs(folder, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)
