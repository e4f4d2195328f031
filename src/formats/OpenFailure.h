// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quorin {

// Why a file could not be opened or mapped, in the system's words ("No such
// file or directory", "Permission denied", "The file PATH is empty"); "" when it
// opens now.
std::string OpenFailureReason(const std::string& path);

} // namespace quorin
