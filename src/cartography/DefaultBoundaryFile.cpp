#include "DefaultBoundaryFile.h"
#include "RegistryVariables.h"

#include <filesystem>
#include <system_error>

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

std::string FindDefaultBoundaryFile()
{
    // An empty folder leaves the bare name, which the current folder resolves.
    const std::string besideSibling = FolderOf(ReadAppPath(SiblingProduct)) + DefaultBoundaryFileName;
    if (FileExists(besideSibling))
        return besideSibling;
    const std::string besideProgram = ProgramFolder() + DefaultBoundaryFileName;
    if (FileExists(besideProgram))
        return besideProgram;
    return {};
}

} // namespace quorin
