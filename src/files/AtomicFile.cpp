// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicFile.h"

#include "FileNames.h"
#include "StreamTargets.h"
#include "Temporaries.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace fs = std::filesystem;

namespace {

// The start of a temporary's name, the unique part following. Short, so
// that it fits beside a target whose own name is as long as a name may be,
// and hidden, so that a folder listing does not show it while it grows.
// Quorin's own name, so that the clean-up of leftovers takes no one else's.
constexpr const char* TemporaryPrefix = ".quorin-";

[[noreturn]] void ThrowNotWritten(const std::string& path, const std::string& reason)
{
    try {
        throw std::runtime_error(reason);
    } catch (...) {
        std::throw_with_nested(EFileNotWritten("Cannot write " + path));
    }
}

// What a target that is a symbolic link names: the link stays a link, and
// the file it leads to gets the new bytes.
std::string FileReplacedBy(const std::string& target)
{
    std::error_code error;
    if (!fs::is_symlink(target, error))
        return target;
    const fs::path named = fs::canonical(target, error);
    return error ? target : named.string();
}

// Why an existing target that is neither a regular file nor one written
// straight into is refused.
std::string RefusalOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "It is a folder";
    if (S_ISSOCK(mode))
        return "It is a socket";
    if (S_ISBLK(mode))
        return "It is a block device";
    return "It is not a regular file";
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The permission bits of the file replaced, or what the umask leaves of a
// readable and writable file for a new one; never set-user or set-group.
mode_t ModeFor(const std::string& replaced)
{
    struct stat existing {};
    if (::stat(replaced.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 0777;
    return 0666 & ~CurrentUmask();
}

// The rename is a change of the folder: made durable too, so that a crash
// right after does not bring back the old file. Only a hint: the file's
// bytes are safe already, and some file systems cannot sync a folder.
void SyncFolder(const std::string& folder, const TFileSync& sync)
{
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        sync(handle);
        ::close(handle);
    }
}

} // namespace

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

void RefuseOverwritingAny(const std::string& output, const std::vector<TNamedInput>& inputs)
{
    for (const TNamedInput& input : inputs)
        if (SameFile(output, input.Path))
            ThrowNotWritten(output, "It is the " + input.Role + " " + input.Path + " itself");
}

void RefuseOverwriting(const std::string& output, const std::string& source)
{
    RefuseOverwritingAny(output, {{"product", source}});
}

TAtomicFile::TAtomicFile(const std::string& target, TFileSync sync)
    : FTarget(target), FSync(sync ? std::move(sync) : TFileSync(::fsync))
{
    if (!OpenStraight())
        CreateTemporary();
}

// A descriptor of ours, a pipe or a character device is written into as it
// is: renaming a file onto it would not reach its reader, and would replace
// a device node (as root, /dev/null itself) with a plain file.
bool TAtomicFile::OpenStraight()
{
    if (const int descriptor = OwnDescriptorNamedBy(FTarget); descriptor >= 0) {
        FHandle = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (FHandle < 0)
            Fail(errno);
        FStraight = true;
        return true;
    }
    struct stat existing {};
    if (::stat(FTarget.c_str(), &existing) != 0 || S_ISREG(existing.st_mode))
        return false;
    if (!S_ISFIFO(existing.st_mode) && !S_ISCHR(existing.st_mode))
        ThrowNotWritten(FTarget, RefusalOf(existing.st_mode));
    do
        FHandle = ::open(FTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0)
        Fail(errno);
    FStraight = true;
    return true;
}

void TAtomicFile::CreateTemporary()
{
    FReplaced = FileReplacedBy(FTarget);
    std::string folder = FolderPart(FReplaced);
    RemoveAbandonedTemporaries(folder, TemporaryPrefix);
    if (folder.back() != '/')
        folder += '/';
    FHandle = CreateHeldTemporary(folder + TemporaryPrefix, FTemporary);
    if (FHandle < 0)
        Fail(errno);
}

TAtomicFile::~TAtomicFile()
{
    if (FHandle >= 0)
        ::close(FHandle);
    if (!FCommitted && !FTemporary.empty())
        ::unlink(FTemporary.c_str());
}

void TAtomicFile::Fail(int error) const
{
    ThrowNotWritten(FTarget, std::generic_category().message(error));
}

void TAtomicFile::Write(const void* bytes, std::size_t size)
{
    std::optional<TQuietBrokenPipe> quiet;
    if (FStraight)
        quiet.emplace();
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(FHandle, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A descriptor shared with whoever left it non-blocking: wait for
        // the reader as a blocking write would.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && FStraight) {
            pollfd ready{FHandle, POLLOUT, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        if (written < 0)
            Fail(errno);
        if (written == 0)
            Fail(ENOSPC);
        next += written;
        size -= std::size_t(written);
    }
}

void TAtomicFile::Commit()
{
    if (FStraight) {
        // Nothing is buffered here, and a pipe or a device has nothing to
        // make durable: the bytes are where they go already.
        FCommitted = true;
        if (::close(std::exchange(FHandle, -1)) != 0)
            Fail(errno);
        return;
    }
    if (::fchmod(FHandle, ModeFor(FReplaced)) != 0 || FSync(FHandle) != 0)
        Fail(errno);
    if (::rename(FTemporary.c_str(), FReplaced.c_str()) != 0)
        Fail(errno);
    FCommitted = true;
    // Closed only now, so that the lock that marks the temporary as a live
    // run's holds until it has its final name. The bytes are durable
    // already: the close cannot lose them any more.
    ::close(std::exchange(FHandle, -1));
    SyncFolder(FolderPart(FReplaced), FSync);
}

} // namespace quorin
