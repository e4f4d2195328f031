// SPDX-License-Identifier: GPL-3.0-or-later
#include "MapFiles.h"

#include "FileNames.h"
#include "ShrinkGuard.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace {

const char* const kEndOfFile = "Cannot read beyond end of file";
const char* const kCreateMap = "Couldn't create map";
const char* const kCreateView = "Could not create map view";
const char* const kSharedName = "Map";

int OpenRetrying(const char* path, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int CreationFlags(std::uint8_t disposition)
{
    switch (disposition) {
    case 0: return O_CREAT | O_EXCL;
    case 1: return O_CREAT | O_TRUNC;
    case 3: return O_CREAT;
    case 4: return O_TRUNC;
    default: return 0;
    }
}

// The whole file, now and as it grows: a record lock past the end still
// covers bytes appended later.
struct flock WholeFile(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

bool TrySetRecordLock(int fd, short type)
{
    struct flock lock = WholeFile(type);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void WaitRecordLock(int fd, short type)
{
    struct flock lock = WholeFile(type);
    while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
    }
}

// Asks without taking anything, so it also works on a descriptor opened for
// reading only.
bool OthersHoldRecordLock(int fd)
{
    struct flock lock = WholeFile(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

std::int64_t SizeOf(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return -1;
    return info.st_size;
}

std::string SharedMemoryName()
{
    return "/quorin-" + std::string(kSharedName) + "-" + std::to_string(::getuid());
}

} // namespace

void WriteResizeWarning(const std::string& text, const std::string& caption)
{
    std::cerr << caption << ": " << text << '\n';
}

TMapStream::TMapStream(const std::string& fileName)
    : FFileName(fileName), FMapName(fileName.empty() ? kSharedName : FileNamePart(fileName))
{
}

TMapStream::~TMapStream()
{
    CloseMap();
}

void TMapStream::SetActive(bool value)
{
    if (value == FActive)
        return;
    if (value) {
        OpenMap(0);
        FActive = true;
    } else {
        CloseMap();
        FActive = false;
    }
}

void TMapStream::OpenMap(std::uint32_t size)
{
    try {
        OpenMapped(size);
    } catch (...) {
        CloseMap();
        throw;
    }
}

void TMapStream::OpenMapped(std::uint32_t size)
{
    FMapExisted = false;
    FMapHandle = FFileName.empty() ? OpenSharedMemory() : OpenFile(size != 0);
    // An opener that gets the exclusive record lock is alone with the file and
    // may size it; the others have waited in ClaimSole until it has done so.
    const bool sole = ClaimSole();
    FMapExisted = !sole;
    if (FFileName.empty())
        SizeSharedMap(size, sole);
    else
        SizeFileMap(size, sole);
    // The sole opener gives up its exclusive lock for the shared one.
    WaitRecordLock(FMapHandle, F_RDLCK);
    if (!FReadOnly)
        EnsureMutex();
    MapView();
}

// Whoever is not alone holds the shared lock on return, so that the size it
// reads next is final: a stream still sizing the file holds the exclusive lock
// until it is done, and no stream can cut the file while others hold theirs.
bool TMapStream::ClaimSole()
{
    // A descriptor opened for reading cannot take a write lock; such a stream
    // never sizes anything, so asking is enough.
    if (FReadOnly && !FFileName.empty()) {
        WaitRecordLock(FMapHandle, F_RDLCK);
        return !OthersHoldRecordLock(FMapHandle);
    }
    if (TrySetRecordLock(FMapHandle, F_WRLCK))
        return true;
    WaitRecordLock(FMapHandle, F_RDLCK);
    return false;
}

void TMapStream::SizeFileMap(std::uint32_t size, bool sole)
{
    const std::int64_t fileSize = SizeOf(FMapHandle);
    if (fileSize > std::numeric_limits<std::uint32_t>::max())
        throw EMemoryMappedFile("File " + FFileName + " is too large to map: 4 GiB or more");
    if (size == 0) {
        FMapSize = fileSize > 0 ? static_cast<std::uint32_t>(fileSize) : DefaultMapSize();
    } else if (!sole) {
        if (FWarnOnResize && FOnResizeWarning)
            FOnResizeWarning("Memory map " + FMapName + " is open in another process - cannot resize",
                             "Warning: attempt to resize open memory map");
        // Cutting the file under another stream's view would crash that
        // stream, so the file keeps its size.
        FMapSize = static_cast<std::uint32_t>(fileSize);
    } else {
        if (fileSize > size && ::ftruncate(FMapHandle, size) != 0)
            throw std::system_error(errno, std::system_category());
        FMapSize = size;
    }
    // Pages past the end of a file cannot be touched, so the file must be at
    // least as long as the view; only a writable stream may lengthen it.
    if (FMapSize == 0 || FMapSize > fileSize) {
        if (FMapSize == 0 || FReadOnly || ::ftruncate(FMapHandle, FMapSize) != 0) {
            FMapSize = 0;
            throw EMemoryMappedFile(kCreateMap);
        }
    }
}

void TMapStream::SizeSharedMap(std::uint32_t size, bool sole)
{
    if (sole) {
        // A fresh map starts zeroed, whatever a crashed process left behind.
        FMapSize = size != 0 ? size : static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE));
        if (::ftruncate(FMapHandle, 0) != 0 || ::ftruncate(FMapHandle, FMapSize) != 0) {
            FMapSize = 0;
            throw EMemoryMappedFile(kCreateMap);
        }
        return;
    }
    // Joined: the map keeps the size its creator gave it.
    const std::int64_t objectSize = SizeOf(FMapHandle);
    if (objectSize <= 0 || objectSize > std::numeric_limits<std::uint32_t>::max()) {
        FMapSize = 0;
        throw EMemoryMappedFile(kCreateMap);
    }
    FMapSize = static_cast<std::uint32_t>(objectSize);
}

int TMapStream::OpenSharedMemory()
{
    int fd;
    do
        fd = ::shm_open(SharedMemoryName().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw EMemoryMappedFile(kCreateMap);
    return fd;
}

int TMapStream::OpenFile(bool sizeRequested)
{
    // Not blocking and no controlling terminal: whatever the name was checked
    // to be, a FIFO, device or terminal may have taken its place since, and
    // the descriptor is refused below before anything is read from it.
    int flags = (FReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!sizeRequested)
        flags |= CreationFlags(FDisposition);
    // The file is emptied only once it is known that no other stream maps it:
    // emptying it under another stream's view would take that view's pages away.
    const bool empty = (flags & O_TRUNC) != 0;
    const int fd = OpenRetrying(FFileName.c_str(), flags & ~O_TRUNC, 0666);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // The exclusive lock taken here stays until the opening has sized the
        // file; a descriptor opened for reading cannot take it.
        if (!empty || info.st_size == 0 || (TrySetRecordLock(fd, F_WRLCK) && ::ftruncate(fd, 0) == 0))
            return fd;
    }
    if (fd >= 0)
        ::close(fd);
    throw EMemoryMappedFile("Could not open file " + FFileName);
}

void TMapStream::MapView()
{
    const int protection = FReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    void* view = ::mmap(nullptr, FMapSize, protection, MAP_SHARED, FMapHandle, 0);
    if (view == MAP_FAILED)
        throw EMemoryMappedFile(kCreateView);
    FMemory = static_cast<std::uint8_t*>(view);
    // Only a reader's view is guarded: a writer that lets its file be cut
    // under it has lost its writes anyway.
    if (FReadOnly && !FFileName.empty())
        GuardRegion(view, FMapSize);
    if (FAccessHint == 1)
        ::madvise(view, FMapSize, MADV_RANDOM);
    else if (FAccessHint == 2)
        ::madvise(view, FMapSize, MADV_SEQUENTIAL);
}

bool TMapStream::EnsureMutex()
{
    if (FMutex < 0)
        FMutex = ::fcntl(FMapHandle, F_DUPFD_CLOEXEC, 0);
    return FMutex >= 0;
}

void TMapStream::CloseMap()
{
    if (!FReadOnly)
        Flush();
    if (FMemory != nullptr) {
        ForgetRegion(FMemory);
        ::munmap(FMemory, FMapSize);
    }
    Unlock();
    if (FMutex >= 0)
        ::close(FMutex);
    FMutex = -1;
    if (FMapHandle >= 0) {
        if (FFileName.empty())
            ReleaseSharedMemory();
        ::close(FMapHandle);
    }
    FMapHandle = -1;
    FMemory = nullptr;
    FPosition = 0;
    FMapSize = 0;
}

// The shared-memory object lives as long as some stream has it open, like a
// map backed by the paging file; the last one to leave removes its name.
void TMapStream::ReleaseSharedMemory()
{
    if (TrySetRecordLock(FMapHandle, F_WRLCK))
        ::shm_unlink(SharedMemoryName().c_str());
}

bool TMapStream::Lock()
{
    if (FMutex < 0)
        return false;
    if (FLocked)
        return true;
    int result;
    do
        result = ::flock(FMutex, LOCK_EX);
    while (result != 0 && errno == EINTR);
    FLocked = result == 0;
    return FLocked;
}

void TMapStream::Unlock()
{
    if (FLocked && FMutex >= 0) {
        ::flock(FMutex, LOCK_UN);
        FLocked = false;
    }
}

bool TMapStream::Flush()
{
    if (!FActive)
        return false;
    Lock();
    const bool flushed = ::msync(FMemory, FMapSize, MS_SYNC) == 0;
    Unlock();
    return flushed;
}

void TMapStream::SetMapPosition(std::uint32_t position)
{
    if (position > FMapSize)
        throw EMMEndOfFile(kEndOfFile);
    FPosition = position;
}

std::int32_t TMapStream::Read(void* buffer, std::int32_t count)
{
    if (count <= 0)
        return 0;
    if (count > static_cast<std::int64_t>(FMapSize) - FPosition)
        throw EMMEndOfFile(kEndOfFile);
    std::memcpy(buffer, FMemory + FPosition, static_cast<std::size_t>(count));
    FPosition += static_cast<std::uint32_t>(count);
    return count;
}

std::int32_t TMapStream::Write(const void* buffer, std::int32_t count)
{
    if (FReadOnly)
        throw EMemoryMappedFile("The memory map " + FMapName + " is readonly");
    if (count < 0)
        return 0;
    const std::int64_t end = static_cast<std::int64_t>(FPosition) + count;
    if (end <= 0)
        return 0;
    if (end > FMapSize)
        throw EMMEndOfFile(kEndOfFile);
    // A caller that took the lock itself keeps it across the write.
    const bool wasLocked = FLocked;
    Lock();
    std::memcpy(FMemory + FPosition, buffer, static_cast<std::size_t>(count));
    if (!wasLocked)
        Unlock();
    FPosition = static_cast<std::uint32_t>(end);
    return count;
}

std::int32_t TMapStream::Seek(std::int32_t offset, std::uint16_t origin)
{
    std::int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<std::int64_t>(FPosition) + offset; break;
    case 2: target = static_cast<std::int64_t>(FMapSize) + offset; break;
    default: return static_cast<std::int32_t>(FPosition);
    }
    if (target < 0 || target > FMapSize)
        throw EMMEndOfFile(kEndOfFile);
    SetMapPosition(static_cast<std::uint32_t>(target));
    return static_cast<std::int32_t>(FPosition);
}

std::int64_t TMapStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    if (offset < std::numeric_limits<std::int32_t>::min() || offset > std::numeric_limits<std::int32_t>::max())
        throw ERangeError("Range check error");
    Seek(static_cast<std::int32_t>(offset), static_cast<std::uint16_t>(origin));
    return FPosition;
}

bool TMapStream::CutShort() const
{
    return FMemory != nullptr && RegionShrunk(FMemory);
}

bool TMapStream::StateValid() const
{
    if (FActive)
        return FMapHandle >= 0 && FMemory != nullptr && FMapSize != 0;
    return FMapHandle < 0 && FMemory == nullptr && FMapSize == 0;
}

} // namespace quorin
