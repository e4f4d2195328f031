// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quorin {

// Whether `path` is a composite this program wrote: a netCDF product whose
// `count` variable says how many products each value comes from, as the
// composite writer describes it. Only such a file may be replaced by a new
// composite made from the folder it lies in; any other product there is an
// input. The file is described through the isolated reader, its cells
// unread; a file that cannot be described is no composite.
bool IsCompositeFile(const std::string& path);

} // namespace quorin
