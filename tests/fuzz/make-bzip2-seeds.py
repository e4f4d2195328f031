#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes small seeds for Bzip2Fuzz: files of many short blocks (the
# compressor is told to end a block every few hundred bytes), in one stream
# and in several, with and without bytes after the end. Blocks of a real
# compression hold 100 kB and more, so a seed made that way costs the fuzzer
# a long decode for every input; these give it the same structure (block
# and stream boundaries, checksums) in a few kilobytes of output.
import ctypes
import os
import sys

BZ_RUN, BZ_FLUSH, BZ_FINISH = 0, 1, 2
BZ_RUN_OK, BZ_FLUSH_OK, BZ_FINISH_OK, BZ_STREAM_END = 1, 2, 3, 4


class BzStream(ctypes.Structure):
    _fields_ = [('next_in', ctypes.c_char_p), ('avail_in', ctypes.c_uint),
                ('total_in_lo32', ctypes.c_uint), ('total_in_hi32', ctypes.c_uint),
                ('next_out', ctypes.c_void_p), ('avail_out', ctypes.c_uint),
                ('total_out_lo32', ctypes.c_uint), ('total_out_hi32', ctypes.c_uint),
                ('state', ctypes.c_void_p), ('bzalloc', ctypes.c_void_p), ('bzfree', ctypes.c_void_p),
                ('opaque', ctypes.c_void_p)]


library = ctypes.CDLL('libbz2.so.1.0')


def compressed(data, block, level=1):
    """One stream whose blocks hold `block` bytes of data each."""
    stream = BzStream()
    if library.BZ2_bzCompressInit(ctypes.byref(stream), level, 0, 0) != 0:
        raise RuntimeError('cannot start the compressor')
    out = bytearray()
    buffer = ctypes.create_string_buffer(1 << 16)

    def step(chunk, action, done):
        stream.next_in = chunk
        stream.avail_in = len(chunk)
        while True:
            stream.next_out = ctypes.cast(buffer, ctypes.c_void_p)
            stream.avail_out = len(buffer)
            result = library.BZ2_bzCompress(ctypes.byref(stream), action)
            out.extend(buffer.raw[:len(buffer) - stream.avail_out])
            if result < 0:
                raise RuntimeError('compressor error %d' % result)
            if result == done:
                return

    for at in range(0, len(data), block):
        step(data[at:at + block], BZ_FLUSH, BZ_RUN_OK)
    step(b'', BZ_FINISH, BZ_STREAM_END)
    library.BZ2_bzCompressEnd(ctypes.byref(stream))
    return bytes(out)


def sample(size, seed):
    """Letters from a small alphabet, with runs, as a product's bytes might be."""
    out = bytearray()
    state = seed
    while len(out) < size:
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        letter = 97 + (state >> 24) % 16
        out.extend(bytes([letter]) * (1 + (state >> 8) % 6))
    return bytes(out[:size])


data = sample(3000, 7)
seeds = {
    'short-blocks': compressed(data, 400),
    'short-blocks-level-9': compressed(data, 700, 9),
    'short-blocks-two-streams': compressed(data[:1200], 300) + compressed(data[1200:], 500),
    'short-blocks-trailing-bytes': compressed(data, 600) + b'trailing',
    'a run of one byte': compressed(b'x' * 2000 + data[:200], 1000),
}
folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus', 'Bzip2Fuzz')
os.makedirs(folder, exist_ok=True)
for name, content in seeds.items():
    with open(os.path.join(folder, name.replace(' ', '-') + '.bz2'), 'wb') as out:
        out.write(content)
