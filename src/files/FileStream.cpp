// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace {

int OpenFlags(TFileMode mode)
{
    // A created file is opened for writing only, so reading from such a stream fails. O_CLOEXEC
    // keeps the descriptor from passing to programs started through exec.
    return mode == TFileMode::fmCreate ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC
                                       : O_RDONLY | O_CLOEXEC;
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName)
{
    // A signal can interrupt the open before it finishes; that is no failure, so it is tried
    // again.
    do
        FHandle = ::open(fileName.c_str(), OpenFlags(mode), 0666);
    while (FHandle < 0 && errno == EINTR);
    if (FHandle >= 0)
        return;
    // Copied before the message is put together, because later library calls may change errno.
    const std::string reason = std::strerror(errno);
    if (mode == TFileMode::fmCreate)
        throw EFCreateError("Cannot create file " + fileName + ": " + reason);
    throw EFOpenError("Cannot open file " + fileName + ": " + reason);
}

TFileStream::~TFileStream()
{
    ::close(FHandle);
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count)
{
    auto* bytes = static_cast<char*>(buffer);
    std::int32_t done = 0;
    // One read may return fewer bytes than asked, so the loop goes on until count is reached or
    // the file ends. A count of zero or less reads nothing and returns 0.
    while (done < count) {
        const ssize_t n = ::read(FHandle, bytes + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError("Stream read error: " + std::string(std::strerror(errno)));
        // Zero bytes means end of file, so a result below count is how the caller learns of the
        // end.
        if (n == 0)
            break;
        done += static_cast<std::int32_t>(n);
    }
    return done;
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    std::int32_t done = 0;
    // The system may accept only part of the data; each round continues after the bytes already
    // taken. If a later round fails, the earlier bytes stay written although the call throws.
    while (done < count) {
        const ssize_t n = ::write(FHandle, bytes + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A full disk shows here; the reason is worth more than a bare short count.
        if (n < 0)
            throw EWriteError("Stream write error: " + std::string(std::strerror(errno)));
        done += static_cast<std::int32_t>(n);
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soCurrent ? SEEK_CUR
                     : origin == TSeekOrigin::soEnd     ? SEEK_END
                                                        : SEEK_SET;
    // A target before the start makes lseek fail and so throws, while one past the end is accepted
    // and leaves the file's size unchanged.
    const off_t result = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    if (result < 0)
        throw EStreamError("Stream seek error: " + std::string(std::strerror(errno)));
    return result;
}

std::int64_t TFileStream::GetSize()
{
    // Asking the descriptor for its size leaves the read and write position where it is, unlike
    // seeking to the end.
    struct stat info {};
    if (::fstat(FHandle, &info) != 0)
        throw EStreamError("Stream size error: " + std::string(std::strerror(errno)));
    return info.st_size;
}

} // namespace quorin
