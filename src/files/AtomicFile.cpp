// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace fs = std::filesystem;

namespace {

// Short, so that it fits beside a target whose own name is as long as a
// name may be, and hidden, so that a folder listing does not show it while
// it grows.
constexpr const char* TemporaryName = ".quorin-XXXXXX";

[[noreturn]] void ThrowNotWritten(const std::string& path, const std::string& reason)
{
    try {
        throw std::runtime_error(reason);
    } catch (...) {
        std::throw_with_nested(EFileNotWritten("Cannot write " + path));
    }
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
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
void SyncFolder(const std::string& folder)
{
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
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

void RefuseOverwriting(const std::string& output, const std::string& source)
{
    if (SameFile(output, source))
        ThrowNotWritten(output, "It is the product " + source + " itself");
}

TAtomicFile::TAtomicFile(const std::string& target) : FTarget(target), FReplaced(FileReplacedBy(target))
{
    std::string pattern = FolderOf(FReplaced);
    if (pattern.back() != '/')
        pattern += '/';
    pattern += TemporaryName;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FHandle = ::mkostemp(name.data(), O_CLOEXEC);
    if (FHandle < 0)
        Fail(errno);
    FTemporary = name.data();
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
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(FHandle, next, size);
        if (written < 0 && errno == EINTR)
            continue;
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
    if (::fchmod(FHandle, ModeFor(FReplaced)) != 0 || ::fsync(FHandle) != 0)
        Fail(errno);
    const int handle = std::exchange(FHandle, -1);
    if (::close(handle) != 0)
        Fail(errno);
    if (::rename(FTemporary.c_str(), FReplaced.c_str()) != 0)
        Fail(errno);
    FCommitted = true;
    SyncFolder(FolderOf(FReplaced));
}

} // namespace quorin
