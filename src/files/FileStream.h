// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Stream.h"

#include <string>

namespace quorin {

class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

enum class TFileMode {
    fmOpenRead, // an existing file, for reading
    fmCreate    // a new or emptied file, for writing
};

// A stream over a file descriptor that it owns and closes.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, TFileMode mode);
    // Takes over a descriptor that is already open (and closes it).
    TFileStream(int handle, const std::string& fileName) : FFileName(fileName), FHandle(handle) {}
    ~TFileStream() override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t GetSize() override;

    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    std::string FFileName;
    int FHandle = -1;
};

} // namespace quorin
