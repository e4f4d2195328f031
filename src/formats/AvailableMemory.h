// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

namespace quorin {

// The memory the system can give without swapping: MemAvailable of
// /proc/meminfo in bytes; 0 when it cannot be told.
std::uint64_t AvailableMemoryBytes();

// "1.5 GiB", "840 MiB", "12 KiB": a size as a person reads it.
std::string ByteSizeText(std::uint64_t bytes);

} // namespace quorin
