// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryTwin.h"

#include "LoadFeedback.h"
#include "ProductDecompression.h"
#include "ProductError.h"

#include <cerrno>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

namespace quorin {

namespace {

// An anonymous file in memory: the decompression writes to a descriptor,
// and the readers then see the bytes as one mapping, as they see a twin.
class TMemoryFile {
public:
    TMemoryFile() : FHandle(::memfd_create("quorin-product", MFD_CLOEXEC))
    {
        if (FHandle < 0)
            throw std::system_error(errno, std::generic_category(), "Cannot make room in memory for the product");
    }
    ~TMemoryFile() { ::close(FHandle); }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;
    int Handle() const { return FHandle; }

private:
    int FHandle;
};

// Shows the decompression for as long as it runs, on every way out.
class TDecompressingShown {
public:
    explicit TDecompressingShown(TLoadFeedback& feedback) : FFeedback(feedback) { FFeedback.ShowDecompressing(true); }
    ~TDecompressingShown() { FFeedback.ShowDecompressing(false); }
    TDecompressingShown(const TDecompressingShown&) = delete;
    TDecompressingShown& operator=(const TDecompressingShown&) = delete;

private:
    TLoadFeedback& FFeedback;
};

TMemoryTwin MapMemoryFile(const TMemoryFile& file, std::uint64_t written)
{
    // Mapped read-only: the pages stay the memory file's own, and
    // the descriptor can go at once; the mapping keeps the file alive.
    void* map = ::mmap(nullptr, std::size_t(written), PROT_READ, MAP_SHARED, file.Handle(), 0);
    if (map == MAP_FAILED)
        throw std::system_error(errno, std::generic_category(), "Cannot map the decompressed product");
    const std::size_t size = std::size_t(written);
    std::shared_ptr<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(map),
                                              [size](const std::uint8_t* at) { ::munmap(const_cast<std::uint8_t*>(at), size); });
    return {std::move(bytes), size};
}

// The decompression's feedback, which also stops it once enough bytes are
// final; the person's cancel stays a cancel.
class TStopWhenEnough : public TLoadFeedback {
public:
    explicit TStopWhenEnough(TLoadFeedback& feedback) : FFeedback(feedback) {}
    void Progress(double fraction) override { FFeedback.Progress(fraction); }
    bool Cancelled() const override { return Enough || FFeedback.Cancelled(); }
    void ShowMessage(const std::string& text) override { FFeedback.ShowMessage(text); }
    void ShowProblem(const std::string& text, const std::string& reason) override { FFeedback.ShowProblem(text, reason); }
    bool PersonCancelled() const { return FFeedback.Cancelled(); }

    bool Enough = false;

private:
    TLoadFeedback& FFeedback;
};

} // namespace

TMemoryPrefix DecompressPrefixIntoMemory(const std::string& compressedPath, TLoadFeedback& feedback,
                                         const TBytesNeeded& needed)
{
    const TDecompressingShown shown(feedback);
    const TMemoryFile file;
    TStopWhenEnough stopping(feedback);
    std::uint64_t final = 0, wanted = 0;
    const auto onFinal = [&](std::uint64_t bytesFinal) {
        final = bytesFinal;
        if (wanted == 0)
            wanted = needed(file.Handle(), bytesFinal);
        stopping.Enough = wanted != 0 && bytesFinal >= wanted;
    };
    std::uint64_t written = 0;
    try {
        written = DecompressProduct(compressedPath, file.Handle(), stopping, onFinal);
    } catch (const ELoadCancelled&) {
        if (!stopping.Enough || stopping.PersonCancelled())
            throw;
        return {MapMemoryFile(file, final), false};
    }
    if (written == 0)
        throw EProductFile("The compressed file holds no data");
    return {MapMemoryFile(file, written), true};
}

TMemoryTwin DecompressIntoMemory(const std::string& compressedPath, TLoadFeedback& feedback)
{
    const TDecompressingShown shown(feedback);
    const TMemoryFile file;
    const std::uint64_t written = DecompressProduct(compressedPath, file.Handle(), feedback);
    if (written == 0)
        throw EProductFile("The compressed file holds no data");
    return MapMemoryFile(file, written);
}

} // namespace quorin
