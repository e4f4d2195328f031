// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

namespace quorin {

// Reads up to count bytes at offset without moving the file's position;
// fewer only at the end of the file. Raises EReadError when reading fails.
std::size_t ReadAt(int handle, std::uint64_t offset, void* buffer, std::size_t count);

} // namespace quorin
