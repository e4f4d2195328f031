// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompressedTwin.h"

#include "BZ2Options.h"
#include "FileNames.h"
#include "LoadFeedback.h"
#include "ProductDecompression.h"
#include "ProductError.h"
#include "Temporaries.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quorin {

namespace fs = std::filesystem;

namespace {

constexpr const char* TwinExtension = ".hdf4";
constexpr const char* TemporaryInfix = ".part-";
// The .bz2's size, kept with a twin beside it: its time alone cannot tell
// the .bz2 it was made from from another put in its place at the same
// instant (a copy or an unpacked archive that keeps times).
constexpr const char* SizeAttribute = "user.quorin.compressed-size";
// The longest name a folder entry may have on the file systems we meet.
constexpr std::size_t NameLimit = NAME_MAX;

std::string FolderWithSlash(const std::string& path)
{
    std::string folder = FolderPart(path);
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// "dir/.NAME.hdf4.part-": hidden, and never a name that a later open trusts.
// A twin name too long for that takes "dir/.quorin-HASH.part-" instead: the
// hash of the twin's name keeps the temporaries of each product apart, so
// that the clean-up of one product never finds another's.
std::string TemporaryPrefix(const std::string& twin)
{
    const std::string name = FileNamePart(twin);
    std::string prefix = "." + name + TemporaryInfix;
    if (prefix.size() + TemporaryUniqueLength > NameLimit)
        prefix = std::string(".quorin-").append(NameHash(name, 16)).append(TemporaryInfix);
    return FolderWithSlash(twin) + prefix;
}

// A twin that its .bz2 no longer stands behind (the .bz2 is empty now, or
// holds no product) goes, so that no later open takes it for current.
void RemoveFormerTwin(const std::string& twin)
{
    struct stat info {};
    if (::lstat(twin.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(twin.c_str());
}

// A new file of our own beside the twin; removed again unless Keep() ran.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::string& twin)
    {
        // Held, so that the clean-up of other opens knows this run is
        // alive, however old the file's time.
        FHandle = CreateHeldTemporary(TemporaryPrefix(twin), FPath);
        if (FHandle < 0)
            throw std::system_error(errno, std::generic_category(), "Cannot create a file beside " + twin);
    }
    ~TTemporaryFile()
    {
        if (FHandle >= 0)
            ::close(FHandle);
        if (!FKept)
            ::unlink(FPath.c_str());
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    int Handle() const { return FHandle; }
    const std::string& Path() const { return FPath; }

    // Makes the file durable, moves it onto `target` in one step and gives
    // it the source's modification time. The time comes last: a temporary
    // with the source's (old) time would look like a killed run's leftover
    // to the clean-up of a concurrent open. Should the time not reach the
    // disk before a crash, the twin is merely decompressed again.
    void CommitAs(const std::string& target, const struct stat& source)
    {
        ::fchmod(FHandle, 0644 & ~CurrentUmask());
        if (::fsync(FHandle) != 0)
            throw std::system_error(errno, std::generic_category(), "Cannot finish " + FPath);
        if (::rename(FPath.c_str(), target.c_str()) != 0)
            throw std::system_error(errno, std::generic_category(), "Cannot rename " + FPath + " to " + target);
        FKept = true;
        const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
        const bool timed = ::futimens(FHandle, times) == 0;
        const int timeError = errno;
        const bool closed = ::close(FHandle) == 0;
        FHandle = -1;
        if (!timed || !closed)
            throw std::system_error(timed ? errno : timeError, std::generic_category(), "Cannot finish " + target);
    }

private:
    static mode_t CurrentUmask()
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }

    int FHandle = -1;
    std::string FPath;
    bool FKept = false;
};

// Starts the disk writes of the twin while it is still being decompressed,
// so that the fsync before the rename has little left to wait for.
class TWriteBehind {
public:
    explicit TWriteBehind(int handle) : FHandle(handle) {}
    void Final(std::uint64_t bytesFinal)
    {
        if (bytesFinal - FStarted < Step)
            return;
        // Only a hint: what fails here, the fsync reports.
        ::sync_file_range(FHandle, off_t(FStarted), off_t(bytesFinal - FStarted), SYNC_FILE_RANGE_WRITE);
        FStarted = bytesFinal;
    }

private:
    static constexpr std::uint64_t Step = 8u << 20;
    int FHandle;
    std::uint64_t FStarted = 0;
};

} // namespace

namespace {

bool SameInstant(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Gives the file behind `handle` the .bz2's size; false when its file
// system keeps no attributes (FAT, some network shares) or refuses them.
bool RecordSize(int handle, off_t size)
{
    const std::string text = std::to_string(size);
    return ::fsetxattr(handle, SizeAttribute, text.data(), text.size(), 0) == 0;
}

// The .bz2's size that the twin was made from; none for a twin without the
// record, such as one that an older version made.
std::optional<std::uint64_t> RecordedSize(const std::string& twin)
{
    char text[24] = {};
    const ssize_t length = ::getxattr(twin.c_str(), SizeAttribute, text, sizeof text);
    if (length <= 0)
        return std::nullopt;
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(text, text + length, size);
    if (error != std::errc() || end != text + length)
        return std::nullopt;
    return size;
}

// Where a twin keeps the size of the .bz2 it was made from: a twin beside
// the .bz2 in its attribute, a cached twin in its name, which hashes the
// size with the path and time.
enum class TSizeKept : std::uint8_t { InAttribute, InName };

// A twin is reused only while it still belongs to its .bz2: decompression
// gives it the .bz2's modification time to the nanosecond and keeps its
// size, so that a product downloaded again (or repaired) since, even one put
// there at the same instant, or a twin touched since, is decompressed again.
bool Current(const std::string& compressed, const std::string& twin, TSizeKept kept)
{
    struct stat twinInfo {}, source {};
    if (::stat(twin.c_str(), &twinInfo) != 0 || !S_ISREG(twinInfo.st_mode))
        return false;
    if (::stat(compressed.c_str(), &source) != 0)
        return true; // nothing to decompress again from
    if (!SameInstant(twinInfo.st_mtim, source.st_mtim))
        return false;
    return kept == TSizeKept::InName || RecordedSize(twin) == std::uint64_t(source.st_size);
}

} // namespace

bool TwinIsCurrent(const std::string& compressed, const std::string& twin)
{
    return Current(compressed, twin, TSizeKept::InAttribute);
}

bool IsCompressedName(const std::string& path)
{
    return UpperCaseAscii(ExtensionOf(path)) == ".BZ2";
}

std::string TwinPath(const std::string& compressedPath)
{
    const std::string twin = ChangeExtension(compressedPath, TwinExtension);
    const std::string name = FileNamePart(twin);
    if (name.size() <= NameLimit)
        return twin;
    // ".hdf4" is one byte longer than ".bz2": a name at the limit loses the
    // end of its stem to a hash of the whole name, which keeps it apart
    // from the twins of names that differ only there.
    const std::string stem = FileNamePart(ChangeExtension(compressedPath, ""));
    std::string hash = "~";
    hash += NameHash(FileNamePart(compressedPath), 8);
    const std::string extension = TwinExtension;
    return FolderWithSlash(compressedPath) + CutName(stem, NameLimit - hash.size() - extension.size()) + hash +
           extension;
}

void RemoveStaleTemporaries(const std::string& twinPath)
{
    RemoveAbandonedTemporaries(FolderPart(twinPath), FileNamePart(TemporaryPrefix(twinPath)));
}

std::string CurrentTwin(const std::string& compressedPath, const TTwinCache& cache)
{
    const std::string twin = TwinPath(compressedPath);
    if (TwinIsCurrent(compressedPath, twin))
        return twin;
    const std::string cached = CachedTwinPath(compressedPath, cache);
    if (!cached.empty() && Current(compressedPath, cached, TSizeKept::InName))
        return cached;
    return {};
}

namespace {

// The errors that say the folder is not ours to write, as opposed to a
// full disk or a damaged file system, which the cache would not mend.
bool FolderNotWritable(const std::system_error& error)
{
    const int code = error.code().value();
    return error.code().category() == std::generic_category() && (code == EACCES || code == EROFS || code == EPERM);
}

// Decompresses into `output` and moves it onto `twin`.
void DecompressInto(TTemporaryFile& output, const std::string& compressedPath, const std::string& twin,
                    const struct stat& source, TLoadFeedback& feedback, const TTwinGrowth& growth)
{
    TWriteBehind writeBehind(output.Handle());
    const auto onFinal = [&growth, &output, &writeBehind](std::uint64_t bytesFinal) {
        writeBehind.Final(bytesFinal);
        if (growth)
            growth(output.Handle(), bytesFinal);
    };
    std::uint64_t written = 0;
    try {
        written = DecompressProduct(compressedPath, output.Handle(), feedback, onFinal);
    } catch (const EDecompressionRefused&) {
        RemoveFormerTwin(twin);
        throw;
    }
    if (written == 0) {
        RemoveFormerTwin(twin);
        throw EProductFile("The compressed file holds no data");
    }
    output.CommitAs(twin, source);
}

std::string UseCachedTwin(const std::string& twin, const TTwinCache& cache)
{
    TouchCachedTwin(twin);
    TrimTwinCache(cache.Folder, cache.Limit, twin);
    return twin;
}

} // namespace

std::string ResolveCompressedTwin(const std::string& compressedPath, TLoadFeedback& feedback, const TTwinGrowth& growth,
                                  const TTwinCache& cache)
{
    const std::string twin = TwinPath(compressedPath);
    // Every open clears what killed runs left, also when the twin is reused:
    // a leftover still too young at the open that made the twin would
    // otherwise stay for good, as later opens only reuse the twin.
    RemoveStaleTemporaries(twin);
    if (TwinIsCurrent(compressedPath, twin))
        return twin;
    const std::string cached = CachedTwinPath(compressedPath, cache);
    if (!cached.empty()) {
        RemoveStaleTemporaries(cached);
        if (Current(compressedPath, cached, TSizeKept::InName))
            return UseCachedTwin(cached, cache);
    }

    struct stat source {};
    if (::stat(compressedPath.c_str(), &source) != 0)
        return twin; // nothing to decompress: opening the twin tells what is missing
    if (!S_ISREG(source.st_mode))
        throw EProductFile("\"" + compressedPath + "\" is not a regular file");

    struct Label {
        TLoadFeedback& feedback;
        explicit Label(TLoadFeedback& f) : feedback(f) { feedback.ShowDecompressing(true); }
        ~Label() { feedback.ShowDecompressing(false); }
    } label(feedback);

    std::optional<TTemporaryFile> beside;
    try {
        beside.emplace(twin);
    } catch (const std::system_error& error) {
        if (cached.empty() || !FolderNotWritable(error))
            throw;
    }
    // A twin that cannot keep the .bz2's size would never be trusted again:
    // the cache keeps it instead, whose names carry the size. Without a
    // cache the twin is still made, and read this once.
    if (beside && !RecordSize(beside->Handle(), source.st_size) && !cached.empty())
        beside.reset();
    if (beside) {
        DecompressInto(*beside, compressedPath, twin, source, feedback, growth);
        return twin;
    }
    std::error_code ignored;
    fs::create_directories(cache.Folder, ignored);
    TTemporaryFile output(cached);
    DecompressInto(output, compressedPath, cached, source, feedback, growth);
    return UseCachedTwin(cached, cache);
}

} // namespace quorin
