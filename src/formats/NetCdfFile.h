// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorin {

// An open netCDF dataset, closed when the handle goes. Metadata questions
// answer "absent" rather than raising; only opening raises.
class TNetCdfFile {
public:
    // Raise EProductFile with the library's reason nested when the file (or
    // the bytes) cannot be opened as netCDF. `name` stands for the file in
    // messages (the path when empty).
    static TNetCdfFile Open(const std::string& path, const std::string& name = {});
    // `data` must outlive the handle; it is only read.
    static TNetCdfFile OpenMemory(const void* data, std::size_t size, const std::string& name);

    ~TNetCdfFile();
    TNetCdfFile(TNetCdfFile&& other) noexcept;
    TNetCdfFile(const TNetCdfFile&) = delete;
    TNetCdfFile& operator=(const TNetCdfFile&) = delete;
    TNetCdfFile& operator=(TNetCdfFile&&) = delete;

    int Id() const { return FId; }
    // Where the dataset was opened from: a path, or bytes in memory.
    const std::string& Path() const { return FPath; }
    const void* MemoryData() const { return FData; }
    std::size_t MemorySize() const { return FSize; }
    // netCDF-4 or netCDF-4 classic model: an HDF5 file underneath.
    bool IsHdf5() const;
    // "netCDF-4", "netCDF classic", ...
    std::string FormatName() const;

    // A text attribute (char or string), "" when absent or not text.
    std::string Text(int varid, const char* name) const;
    // A numeric attribute's values as doubles; empty when absent or text.
    std::vector<double> Numbers(int varid, const char* name) const;
    std::optional<double> Number(int varid, const char* name) const;

    std::string VariableName(int varid) const;
    std::string DimensionName(int dimid) const;
    std::vector<int> VariableDimensions(int varid) const;
    int VariableType(int varid) const;
    int VariableCount() const;
    // -1 when there is no such variable.
    int FindVariable(const std::string& name) const;

private:
    explicit TNetCdfFile(int id) : FId(id) {}
    int FId = -1;
    std::string FPath;
    const void* FData = nullptr;
    std::size_t FSize = 0;
};

// Raises EProductFile(message) with the library's text for `status` nested.
[[noreturn]] void ThrowNetCdf(const std::string& message, int status);

} // namespace quorin
