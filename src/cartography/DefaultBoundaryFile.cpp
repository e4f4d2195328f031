// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefaultBoundaryFile.h"
#include "RegistryVariables.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifndef QUORIN_DATA_FROM_PROGRAM
#error "the build names the installed data folder relative to the installed program"
#endif

namespace quorin {

// Builds the ordered list of places where the boundary file may lie and keeps those that hold a
// regular file. The searches without arguments first gather the folders of the running process,
// then hand them to the variants that take folders, so both kinds follow the same order. Nothing
// is remembered between calls: each one looks at the disk again. A folder and the file name are
// simply strung together, so a folder that is not empty must end in "/".
const char* const DefaultBoundaryFileName = "Countries.dat";

namespace {

// The sibling product whose installation holds the boundary file.
const char* const SiblingProduct = "Orbilux";

bool FileExists(const std::string& name)
{
    // With an error code to fill, a path that cannot be examined counts as no file instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}

std::string ProgramFolder()
{
    std::error_code error;
    // The link leads to the running executable, so the result does not depend on the current
    // folder.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : FolderOf(program.string());
}

} // namespace

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "/opt/a/b" gives "/opt/a/", while a bare "b" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string InstalledDataFolder(const std::string& programFolder)
{
    if (programFolder.empty())
        return {};
    // "/usr/bin/../share/quorin/" reads better as "/usr/share/quorin/"; the
    // trailing empty element keeps the final slash.
    return (std::filesystem::path(programFolder) / QUORIN_DATA_FROM_PROGRAM / "").lexically_normal().string();
}

std::vector<std::string> BoundaryFilesIn(const TBoundaryFileFolders& folders)
{
    std::vector<std::string> files;
    const auto add = [&files](const std::string& name) {
        // Duplicates are found by spelling: three empty folders list the bare name once, but two
        // spellings of one path both stay.
        if (FileExists(name) && std::find(files.begin(), files.end(), name) == files.end())
            files.push_back(name);
    };
    // An empty folder leaves the bare name, which the current folder resolves.
    add(folders.Sibling + DefaultBoundaryFileName);
    for (const std::string* folder : {&folders.Program, &folders.InstalledData})
        add(*folder + DefaultBoundaryFileName);
    return files;
}

std::string FindBoundaryFileIn(const TBoundaryFileFolders& folders)
{
    const std::vector<std::string> files = BoundaryFilesIn(folders);
    return files.empty() ? std::string() : files.front();
}

namespace {

TBoundaryFileFolders ProcessFolders()
{
    TBoundaryFileFolders folders;
    folders.Sibling = FolderOf(ReadAppPath(SiblingProduct));
    folders.Program = ProgramFolder();
    folders.InstalledData = InstalledDataFolder(folders.Program);
    return folders;
}

} // namespace

std::string FindDefaultBoundaryFile()
{
    return FindBoundaryFileIn(ProcessFolders());
}

std::vector<std::string> DefaultBoundaryFiles()
{
    return BoundaryFilesIn(ProcessFolders());
}

} // namespace quorin
