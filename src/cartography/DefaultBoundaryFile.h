// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

namespace quorin {

extern const char* const DefaultBoundaryFileName; // "Countries.dat"

// The folders the search for the boundary file looks in, each ending in "/".
struct TBoundaryFileFolders {
    std::string Sibling;       // of the sibling program named by the App Paths value; "" without one
    std::string Program;       // this program's own folder
    std::string InstalledData; // the data folder of an installed Quorin
};

// The boundary file in the sibling's folder, else the bare name in the current
// folder when there is no sibling folder, else the copy beside this program,
// else the installed one; empty when none exists.
std::string FindBoundaryFileIn(const TBoundaryFileFolders& folders);

// Every boundary file of the search, in its order, the one FindBoundaryFileIn
// gives first: a file found first may turn out empty or cut short, and the
// next place then stands in.
std::vector<std::string> BoundaryFilesIn(const TBoundaryFileFolders& folders);

// The search with the folders of this process.
std::string FindDefaultBoundaryFile();
std::vector<std::string> DefaultBoundaryFiles();

// Where an installation puts the shipped data, seen from the folder of its
// installed program: `programFolder` followed by the path from the installed
// program folder to the installed data folder, which the build compiles in
// so that an installed tree finds its data wherever it was installed.
std::string InstalledDataFolder(const std::string& programFolder);

// The part of path up to and including its last "/"; empty without one.
std::string FolderOf(const std::string& path);

} // namespace quorin
