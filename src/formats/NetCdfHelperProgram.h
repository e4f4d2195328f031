// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quorin {

// The helper program that reads netCDF-4 files for Quorin, looked for
// beside the running program (the build folder, or an installed bin), then
// in the libexec folder of the tree the program is installed in. Raises
// EProductFile naming `fileName` and, in its reason, the places looked in
// when there is none.
std::string NetCdfHelperProgram(const std::string& fileName);

} // namespace quorin
