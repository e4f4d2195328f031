// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>

namespace quorin {

// Files of our own that grow under a hidden name beside the file they will
// become, and the clean-up of those that killed runs left behind. A live
// run holds its temporary's lock for as long as the file is open; a killed
// run's lock goes with the process, so the lock, not the file's age, tells
// a leftover from a file still being written.

// How many unique letters and digits follow a temporary's prefix.
constexpr std::size_t TemporaryUniqueLength = 6;

// Creates a new file named `prefix` (a path: folder and start of the name)
// followed by TemporaryUniqueLength unique letters and digits, open for
// reading and writing, and locks it. Returns the handle and sets `path`;
// -1 with errno set when the file cannot be created.
int CreateHeldTemporary(const std::string& prefix, std::string& path);

// Removes from `folder` the temporaries named `namePrefix` followed by
// TemporaryUniqueLength letters and digits that killed runs left: regular
// files older than a minute whose lock no live process holds. A file we
// may not open is judged by its age alone. Nothing else is touched.
void RemoveAbandonedTemporaries(const std::string& folder, const std::string& namePrefix);

} // namespace quorin
