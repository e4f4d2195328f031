// SPDX-License-Identifier: GPL-3.0-or-later
#include "BZ2files.h"

#include "AtomicFile.h"
#include "BZ2Parallel.h"
#include "FileNames.h"
#include "BZ2Sequential.h"
#include "FileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace {

// Decompresses a bzip2 file either into a file beside it or into a descriptor the caller holds.
// Both entry points open the input and start a count at zero, then meet in Decompress, which picks
// the parallel or the sequential route. When the options limit the output, a checking stream is
// put between the route and the real output, so neither route has to know the limits. Errors
// travel as exceptions through the stream objects, whose destructors run on the way out.
bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Creating the output truncates any file at its path; when that file is the
// input (a name without an extension, or a link to the input) the user's
// data would be lost before a byte was read.
void RefuseOverwritingInput(const std::string& inputPath, const std::string& outputPath)
{
    if (outputPath == inputPath || SameFile(inputPath, outputPath))
        throw EFCreateError("Cannot create file " + outputPath + ": it is the input file");
}

// Writes to a descriptor that belongs to someone else.
class TBorrowedFileStream : public TStream {
public:
    explicit TBorrowedFileStream(int handle) : FHandle(handle) {}
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    // One call to write may take only part of the buffer, so the rest is offered again until all
    // of it is gone.
    std::int32_t Write(const void* buffer, std::int32_t count) override
    {
        std::int32_t done = 0;
        while (done < count) {
            const ssize_t n = ::write(FHandle, static_cast<const char*>(buffer) + done, std::size_t(count - done));
            if (n < 0 && errno == EINTR)
                continue;
            // A result of 0 counts as a failure too, since repeating a call that makes no progress
            // could loop forever.
            if (n <= 0)
                throw EWriteError("Stream write error: " + std::string(n < 0 ? std::strerror(errno) : "nothing written"));
            done += std::int32_t(n);
        }
        Written += std::uint64_t(count);
        return count;
    }
    // The arguments are ignored and the descriptor is not moved: the answer is the number of bytes
    // from completed Write calls.
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return std::int64_t(Written); }
    std::uint64_t Written = 0;

private:
    int FHandle;
};

// Holds both routes to the options' limits on the output: every byte passes
// here before it is written, so the head is judged and the limit enforced
// before anything unwanted reaches the disk.
class TCheckedOutput : public TStream {
public:
    TCheckedOutput(TStream& output, const TBZ2Options& options) : FOutput(output), FOptions(options)
    {
        if (FOptions.CheckHead)
            FHead.reserve(FOptions.HeadSize);
    }
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void* buffer, std::int32_t count) override
    {
        const auto bytes = static_cast<const std::uint8_t*>(buffer);
        // The limit itself is still allowed: with MaxOutput 100 and 90 bytes written, a piece of
        // 10 passes, while a piece of 11 raises before any of it is written.
        if (FOptions.MaxOutput > 0 && FWritten + std::uint64_t(count) > FOptions.MaxOutput)
            throw EDecompressionRefused("The decompressed data grows past " + std::to_string(FOptions.MaxOutput) +
                                        " bytes, more than any product holds");
        if (FOptions.CheckHead && FHead.size() < FOptions.HeadSize) {
            // The head may be spread over several pieces: with HeadSize 512 and pieces of 300
            // bytes, the first gives 300 and the second 212, and then the check runs. A full head
            // makes the outer condition false, so the check runs once; with HeadSize 0 it does not
            // run.
            const std::size_t taken = std::min(FOptions.HeadSize - FHead.size(), std::size_t(count));
            FHead.insert(FHead.end(), bytes, bytes + taken);
            if (FHead.size() == FOptions.HeadSize)
                if (const std::string refusal = FOptions.CheckHead(FHead.data(), FHead.size()); !refusal.empty())
                    throw EDecompressionRefused(refusal);
        }
        FOutput.WriteBuffer(buffer, count);
        FWritten += std::uint64_t(count);
        return count;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return FOutput.Seek(offset, origin); }

private:
    TStream& FOutput;
    const TBZ2Options& FOptions;
    std::vector<std::uint8_t> FHead;
    std::uint64_t FWritten = 0;
};

void Decompress(TFileStream& input, TStream& output, const TBZ2Options& options, std::uint64_t& written)
{
    // Automatic compares the compressed size: 1048576 bytes go parallel, 1048575 sequential.
    const bool parallel = options.Route == TBZ2Route::Parallel ||
                          (options.Route == TBZ2Route::Automatic && std::uint64_t(input.Size()) >= kParallelFromSize);
    // Without a limit or a head check the route writes straight to output, and checkedOutput stays
    // unused.
    const bool checked = options.MaxOutput > 0 || options.CheckHead;
    TCheckedOutput checkedOutput(output, options);
    TStream& target = checked ? static_cast<TStream&>(checkedOutput) : output;
    if (parallel)
        DecompressParallel(input, target, options, written);
    else
        DecompressSequential(input, target, options, written);
}

// Failures are ignored here: the data is already complete, and only the time would differ.
void CopyModificationTime(const std::string& inputPath, const std::string& outputPath)
{
    struct stat info {};
    if (::stat(inputPath.c_str(), &info) != 0)
        return;
    // The first entry is the access time, which UTIME_OMIT leaves as it is; the second is the
    // modification time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    ::utimensat(AT_FDCWD, outputPath.c_str(), times, 0);
}

} // namespace

std::string BZ2OutputPath(const std::string& inputPath)
{
    return ChangeExtension(inputPath, "");
}

bool DecompressBZ2File(const std::string& inputPath, const TBZ2Options& options)
{
    if (!IsRegularFile(inputPath))
        return false;
    // The inner block destroys both streams before the time is copied, because a later write to
    // the output would set a new modification time.
    bool produced = false;
    {
        TFileStream input(inputPath, TFileMode::fmOpenRead);
        const std::string outputPath = BZ2OutputPath(inputPath);
        RefuseOverwritingInput(inputPath, outputPath);
        TFileStream output(outputPath, TFileMode::fmCreate);
        std::uint64_t written = 0;
        Decompress(input, output, options, written);
        produced = output.Size() > 0;
    }
    if (produced)
        CopyModificationTime(inputPath, BZ2OutputPath(inputPath));
    return produced;
}

std::uint64_t DecompressBZ2Into(const std::string& inputPath, int outputHandle, const TDecompressProgress& progress)
{
    // Only Progress is set, so the route is Automatic and neither a size limit nor a head check
    // applies.
    TBZ2Options options;
    options.Progress = progress;
    return DecompressBZ2Into(inputPath, outputHandle, options);
}

std::uint64_t DecompressBZ2Into(const std::string& inputPath, int outputHandle, const TBZ2Options& options)
{
    TFileStream input(inputPath, TFileMode::fmOpenRead);
    TBorrowedFileStream output(outputHandle);
    // Counts this call's bytes only, whatever the descriptor's file held before.
    std::uint64_t written = 0;
    Decompress(input, output, options, written);
    return written;
}

} // namespace quorin
