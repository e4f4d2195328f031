// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineDataStream.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

// Delivers bytes front to back, from memory or from a file through a movable window. Read copies
// out of the window and has FillWindow reload it whenever the position lies outside, so a seek
// costs no file access by itself. While FFile is set, FBytes is that window; without it, FBytes is
// all the data. Copies of a stream share one TFile, which closes the descriptor when the last of
// them lets go, and since pread takes its own offset they cannot disturb each other's position.
struct TLineDataStream::TFile {
    explicit TFile(int descriptor) : Descriptor(descriptor) {}
    ~TFile() { ::close(Descriptor); }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Up to `count` bytes from `offset` on; fewer only at the file's end.
    std::int64_t ReadAt(std::uint8_t* buffer, std::int64_t count, std::int64_t offset) const
    {
        std::int64_t got = 0;
        while (got < count) {
            const ssize_t n = ::pread(Descriptor, buffer + got, std::size_t(count - got), off_t(offset + got));
            // A signal that arrives before any byte was read is no failure; the same range is
            // asked for again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::runtime_error(std::string("cannot read line file: ") + std::strerror(errno));
            if (n == 0)
                break;
            got += n;
        }
        return got;
    }

    int Descriptor;
};

// Both lengths come from FBytes because the parameter has been moved from; this relies on the
// class declaring FBytes ahead of them.
TLineDataStream::TLineDataStream(std::vector<std::uint8_t> bytes)
    : FBytes(std::move(bytes)), FWindowLength(std::int64_t(FBytes.size())), FSize(std::int64_t(FBytes.size()))
{
}

TLineDataStream TLineDataStream::OpenFile(const std::string& fileName, std::size_t window)
{
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        throw std::runtime_error(std::string("cannot open line file: ") + std::strerror(errno));
    // The descriptor has an owner from here on, so the throw below closes it too.
    auto file = std::make_shared<TFile>(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        throw std::runtime_error("line file is not a regular file");
    TLineDataStream stream;
    stream.FFile = std::move(file);
    stream.FSize = std::int64_t(status.st_size);
    // A small file gets a window of its own size.
    const std::uint64_t fileSize = std::uint64_t(std::max<off_t>(status.st_size, 0));
    // At least one byte, even for an empty file or a window of 0: with no room at all FillWindow
    // could never load anything.
    stream.FBytes.resize(std::size_t(std::clamp<std::uint64_t>(fileSize, 1, std::max<std::size_t>(window, 1))));
    return stream;
}

void TLineDataStream::EndAt(std::int64_t size)
{
    FSize = size;
    FPosition = std::min(FPosition, FSize);
}

bool TLineDataStream::FillWindow()
{
    if (!FFile)
        return false;
    const std::int64_t wanted = std::min<std::int64_t>(std::int64_t(FBytes.size()), Remaining());
    FWindowStart = FPosition;
    FWindowLength = FFile->ReadAt(FBytes.data(), wanted, FPosition);
    // Fewer bytes than asked for means the file has shrunk: 200 of 1000 wanted at 4096 set the
    // size to 4296.
    if (FWindowLength < wanted)
        EndAt(FWindowStart + FWindowLength);
    return FWindowLength > 0;
}

std::int64_t TLineDataStream::Read(void* buffer, std::int64_t count)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    // A negative count becomes 0, and a count beyond the end is cut to what is left.
    const std::int64_t wanted = std::clamp<std::int64_t>(count, 0, Remaining());
    std::int64_t delivered = 0;
    // The size is tested again on each round because FillWindow may lower it below what wanted was
    // worked out from.
    while (delivered < wanted && FPosition < FSize) {
        if (!InWindow() && !FillWindow())
            break;
        const std::int64_t offset = FPosition - FWindowStart;
        const std::int64_t n = std::min(wanted - delivered, FWindowLength - offset);
        std::memcpy(out + delivered, FBytes.data() + offset, std::size_t(n));
        delivered += n;
        FPosition += n;
    }
    return delivered;
}

const std::vector<std::uint8_t>& TLineDataStream::Bytes()
{
    if (FFile) {
        std::vector<std::uint8_t> all(static_cast<std::size_t>(FSize));
        const std::int64_t got = FFile->ReadAt(all.data(), FSize, 0);
        all.resize(std::size_t(got));
        FBytes = std::move(all);
        FFile.reset();
        FWindowStart = 0;
        FWindowLength = got;
        // From here on the stream works in memory; its position stays, unless the file turned out
        // shorter.
        EndAt(got);
    }
    return FBytes;
}

} // namespace quorin
