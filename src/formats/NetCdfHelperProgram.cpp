// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfHelperProgram.h"

#include "FileNames.h"
#include "ProductError.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

// Set by the build: the helper's file name, and the way from the installed
// bin folder to the helper's libexec folder.
#ifndef QUORIN_NETCDF_HELPER
#define QUORIN_NETCDF_HELPER "quorin-netcdf-reader"
#endif
#ifndef QUORIN_HELPER_FROM_BIN
#define QUORIN_HELPER_FROM_BIN "../libexec/quorin"
#endif

namespace quorin {

std::string NetCdfHelperProgram(const std::string& fileName)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = self.parent_path();
    const std::filesystem::path places[] = {folder, (folder / QUORIN_HELPER_FROM_BIN).lexically_normal()};
    std::string looked;
    for (const std::filesystem::path& place : places) {
        const std::filesystem::path program = place / QUORIN_NETCDF_HELPER;
        if (!error && ::access(program.c_str(), X_OK) == 0)
            return program.string();
        looked += (looked.empty() ? "" : " and in ") + place.string();
    }
    ThrowWithReason(EProductFile("Cannot read " + FileNamePart(fileName) + ": the netCDF-4 reader " QUORIN_NETCDF_HELPER " is missing"),
                    "Looked for it in " + looked + ".");
}

} // namespace quorin
