#pragma once
#include <string>

namespace quorin {

extern const char* const DefaultBoundaryFileName; // "Countries.dat"

// The boundary file in the folder of the sibling program named by the App
// Paths value, else the bare name in the current folder when that value is
// missing, else the copy beside this program; empty when none exists.
std::string FindDefaultBoundaryFile();

// The part of path up to and including its last "/"; empty without one.
std::string FolderOf(const std::string& path);

} // namespace quorin
