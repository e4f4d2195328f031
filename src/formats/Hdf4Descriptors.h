// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>

namespace quorin {

// The length of the data element that starts at byte `elementOffset`, as the
// data descriptors of an HDF4 header give it. Nothing when the bytes do not
// start with the HDF4 magic (0e 03 13 01), when the descriptor blocks cannot
// be followed, or when no descriptor names that offset.
//
// After the magic come blocks of descriptors: a 2-byte count and the 4-byte
// offset of the next block (0 ends the chain), then that many descriptors
// of 12 bytes: tag, reference number, offset and length of the element,
// 2, 2, 4 and 4 bytes, all big-endian.
std::optional<std::uint32_t> Hdf4ElementLength(const std::uint8_t* bytes, std::uint64_t size, std::uint32_t elementOffset);

} // namespace quorin
