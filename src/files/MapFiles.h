// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Stream.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace quorin {

class EMemoryMappedFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every position or length that would pass the end of the mapped region.
class EMMEndOfFile : public EMemoryMappedFile {
public:
    using EMemoryMappedFile::EMemoryMappedFile;
};

// Told when a size was requested but the map is already open elsewhere, so
// that the window can show it as a box. The default writes one line to
// standard error.
using TResizeWarning = std::function<void(const std::string& text, const std::string& caption)>;
void WriteResizeWarning(const std::string& text, const std::string& caption);

// A whole file (or, with an empty file name, a shared-memory object of the
// user) mapped into memory as one view, readable as a stream or directly
// through Memory() over MapSize() bytes.
//
// Each stream maps its own file; streams on the same file see the same pages.
// While active, every stream holds a shared advisory record lock on its file,
// which tells a later opener that the map is open elsewhere. Writable streams
// serialise their writes and flushes on an exclusive flock of the file.
class TMapStream : public TStream {
public:
    explicit TMapStream(const std::string& fileName);
    ~TMapStream() override;

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool Active() const { return FActive; }
    void SetActive(bool value);
    std::uint8_t* Memory() const { return FMemory; }
    std::uint32_t MapSize() const { return FMapSize; }
    // A read-only view whose file shrank under it reads as zeros from then
    // on, instead of ending the process: true once that has happened.
    bool CutShort() const;

    const std::string& FileName() const { return FFileName; }
    const std::string& MapName() const { return FMapName; }
    bool MapExisted() const { return FMapExisted; }
    bool Locked() const { return FLocked; }

    // Creation disposition 0..4: create new, create always, open existing
    // (default), open always, truncate existing.
    std::uint8_t Disposition() const { return FDisposition; }
    void SetDisposition(std::uint8_t value) { FDisposition = value; }
    // Access hint 0..2: normal (default), random, sequential.
    std::uint8_t AccessHint() const { return FAccessHint; }
    void SetAccessHint(std::uint8_t value) { FAccessHint = value; }
    bool WarnOnResize() const { return FWarnOnResize; }
    void SetWarnOnResize(bool value) { FWarnOnResize = value; }
    void SetOnResizeWarning(TResizeWarning warning) { FOnResizeWarning = std::move(warning); }

    // size 0 maps the whole file; another size first cuts or grows the file
    // to it, unless the map is open elsewhere.
    void OpenMap(std::uint32_t size);
    void CloseMap();

    bool Lock();
    void Unlock();
    bool Flush();

    void SetMapPosition(std::uint32_t position);

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // Origin 0 from the beginning, 1 from the current position, 2 from the
    // end; any other origin leaves the position as it is.
    std::int32_t Seek(std::int32_t offset, std::uint16_t origin);
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

    virtual std::uint32_t DefaultMapSize() const { return 64; }
    virtual bool StateValid() const;

protected:
    int OpenFile(bool sizeRequested);
    bool EnsureMutex();

private:
    void OpenMapped(std::uint32_t size);
    void SizeFileMap(std::uint32_t size, bool sole);
    void SizeSharedMap(std::uint32_t size, bool sole);
    int OpenSharedMemory();
    bool ClaimSole();
    void MapView();
    void ReleaseSharedMemory();

    bool FActive = false;
    std::string FFileName;
    std::uint8_t FDisposition = 2;
    std::uint8_t FAccessHint = 0;
    bool FLocked = false;
    int FMapHandle = -1; // the mapped file or shared-memory object
    std::string FMapName;
    std::uint8_t* FMemory = nullptr;
    int FMutex = -1; // a duplicate of FMapHandle whose flock is the writers' lock
    std::uint32_t FPosition = 0;
    bool FReadOnly = false;
    bool FWarnOnResize = true;
    std::uint32_t FMapSize = 0;
    bool FMapExisted = false;
    TResizeWarning FOnResizeWarning = WriteResizeWarning;
};

// The class the product loader instantiates.
class TMemMapStream : public TMapStream {
public:
    using TMapStream::TMapStream;
};

} // namespace quorin
