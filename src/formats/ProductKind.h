// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace quorin {

// What a file's first bytes say it holds. The raw reader takes any file, so
// a folder's stray files would all open as damaged products; these looks at
// the first bytes tell products from the rest before anything is read.
enum class TProductKind : std::uint8_t { None, Raw, NetCdf };

// The kind of the first `size` bytes of a file: netCDF's signatures, or the
// raw layout's marker word at byte 28.
TProductKind KindOfHead(const std::uint8_t* head, std::size_t size);

// The kind of a file; a .bz2 is judged by the first bytes of what it holds,
// of which only the first block is decoded. None for a file that cannot be
// read.
TProductKind KindOfFile(const std::string& path);

} // namespace quorin
