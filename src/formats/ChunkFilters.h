// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

namespace quorin {

// The two HDF5 filters netCDF-4 writers use, undone without the HDF5
// library, so that chunks can be decoded on every processor at once.

// Inflates a zlib stream (HDF5's deflate filter) of exactly `outputSize`
// bytes into `output` with the storage acceleration library's igzip. False
// when the stream is damaged, its checksum fails or it does not hold
// exactly that many bytes.
bool InflateChunk(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output, std::size_t outputSize);

// Undoes HDF5's shuffle filter: `input` holds the first bytes of all
// `count` elements, then all second bytes, and so on (any bytes past
// count * elementSize are copied as they are).
void Unshuffle(const std::uint8_t* input, std::uint8_t* output, std::size_t count, std::size_t elementSize, std::size_t bytes);

} // namespace quorin
