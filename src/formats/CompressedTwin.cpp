#include "CompressedTwin.h"

#include "BZ2files.h"
#include "FileNames.h"
#include "LoadFeedback.h"
#include "ProductError.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace fs = std::filesystem;

namespace {

constexpr const char* TwinExtension = ".hdf4";
constexpr const char* TemporaryInfix = ".part-";
constexpr auto TwinTimeTolerance = std::chrono::seconds(2);
constexpr auto StaleTemporaryAge = std::chrono::minutes(1);

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// "dir/.NAME.hdf4.part-": hidden, and never a name that a later open trusts.
std::string TemporaryPrefix(const std::string& twin)
{
    std::string folder = FolderOf(twin);
    if (folder.back() != '/')
        folder += '/';
    return folder + "." + FileNamePart(twin) + TemporaryInfix;
}

// A new file of our own beside the twin; removed again unless Keep() ran.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::string& twin)
    {
        std::string pattern = TemporaryPrefix(twin) + "XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        FHandle = ::mkostemp(name.data(), O_CLOEXEC);
        if (FHandle < 0)
            throw std::system_error(errno, std::generic_category(), "Cannot create a file beside " + twin);
        FPath = name.data();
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

    // Gives the file the source's modification time, makes it durable and
    // moves it onto `target` in one step.
    void CommitAs(const std::string& target, const struct stat& source)
    {
        const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
        ::fchmod(FHandle, 0644 & ~CurrentUmask());
        if (::futimens(FHandle, times) != 0 || ::fsync(FHandle) != 0)
            throw std::system_error(errno, std::generic_category(), "Cannot finish " + FPath);
        if (::close(FHandle) != 0) {
            FHandle = -1;
            throw std::system_error(errno, std::generic_category(), "Cannot finish " + FPath);
        }
        FHandle = -1;
        if (::rename(FPath.c_str(), target.c_str()) != 0)
            throw std::system_error(errno, std::generic_category(), "Cannot rename " + FPath + " to " + target);
        FKept = true;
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

// A twin is reused only while it still belongs to its .bz2: decompression
// gives it the .bz2's modification time, so a product downloaded again (or
// repaired) since then, or a twin touched since, is decompressed again.
bool TwinIsCurrent(const std::string& compressed, const std::string& twin)
{
    std::error_code error;
    if (!fs::is_regular_file(twin, error))
        return false;
    const auto twinTime = fs::last_write_time(twin, error);
    if (error)
        return false;
    const auto compressedTime = fs::last_write_time(compressed, error);
    if (error)
        return true; // nothing to decompress again from
    const auto difference = twinTime > compressedTime ? twinTime - compressedTime : compressedTime - twinTime;
    return difference <= TwinTimeTolerance;
}

bool IsCompressedName(const std::string& path)
{
    return UpperCaseAscii(ExtensionOf(path)) == ".BZ2";
}

std::string TwinPath(const std::string& compressedPath)
{
    return ChangeExtension(compressedPath, TwinExtension);
}

void RemoveStaleTemporaries(const std::string& twinPath)
{
    const std::string prefix = TemporaryPrefix(twinPath);
    const std::string namePrefix = FileNamePart(prefix);
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(FolderOf(twinPath), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(namePrefix, 0) != 0 || name.size() != namePrefix.size() + 6)
            continue;
        std::error_code ignored;
        const auto time = fs::last_write_time(it->path(), ignored);
        if (!ignored && now - time > StaleTemporaryAge && it->is_regular_file(ignored))
            fs::remove(it->path(), ignored);
    }
}

std::string ResolveCompressedTwin(const std::string& compressedPath, TLoadFeedback& feedback, const TTwinGrowth& growth)
{
    const std::string twin = TwinPath(compressedPath);
    // Every open clears what killed runs left, also when the twin is reused:
    // a leftover still too young at the open that made the twin would
    // otherwise stay for good, as later opens only reuse the twin.
    RemoveStaleTemporaries(twin);
    if (TwinIsCurrent(compressedPath, twin))
        return twin;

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

    TTemporaryFile output(twin);
    TBZ2Options options;
    options.Progress = [&feedback](std::uint64_t consumed, std::uint64_t total) {
        feedback.Progress(total ? double(consumed) / double(total) : 0.0);
        return !feedback.Cancelled();
    };
    TWriteBehind writeBehind(output.Handle());
    options.OnFinal = [&growth, &output, &writeBehind](std::uint64_t bytesFinal) {
        writeBehind.Final(bytesFinal);
        if (growth)
            growth(output.Handle(), bytesFinal);
    };
    std::uint64_t written = 0;
    try {
        written = DecompressBZ2Into(compressedPath, output.Handle(), options);
    } catch (const EDecompressionStopped&) {
        throw ELoadCancelled();
    }
    // Empty data leaves no twin; opening the (missing) twin then fails.
    if (written > 0)
        output.CommitAs(twin, source);
    return twin;
}

} // namespace quorin
