#include "DefaultBoundaryFile.h"
#include "RegistryVariables.h"

#include <filesystem>
#include <system_error>

#ifndef QUORIN_DATA_FROM_PROGRAM
#error "the build names the installed data folder relative to the installed program"
#endif

namespace quorin {

const char* const DefaultBoundaryFileName = "Countries.dat";

namespace {

// The sibling product whose installation holds the boundary file.
const char* const SiblingProduct = "Orbilux";

bool FileExists(const std::string& name)
{
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}

std::string ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : FolderOf(program.string());
}

} // namespace

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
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

std::string FindBoundaryFileIn(const TBoundaryFileFolders& folders)
{
    // An empty folder leaves the bare name, which the current folder resolves.
    const std::string besideSibling = folders.Sibling + DefaultBoundaryFileName;
    if (FileExists(besideSibling))
        return besideSibling;
    for (const std::string* folder : {&folders.Program, &folders.InstalledData})
        if (const std::string name = *folder + DefaultBoundaryFileName; FileExists(name))
            return name;
    return {};
}

std::string FindDefaultBoundaryFile()
{
    TBoundaryFileFolders folders;
    folders.Sibling = FolderOf(ReadAppPath(SiblingProduct));
    folders.Program = ProgramFolder();
    folders.InstalledData = InstalledDataFolder(folders.Program);
    return FindBoundaryFileIn(folders);
}

} // namespace quorin
