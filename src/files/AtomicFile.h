// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>

namespace quorin {

// A file Quorin was asked to write and could not: "Cannot write PATH", the
// system's words (or why the path was refused) nested inside as its reason.
class EFileNotWritten : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether two paths name one file (the same device and inode), which
// covers hard links and symbolic links; false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// Raises EFileNotWritten before anything is written when `output` is the
// file `source` itself under whatever name: writing the output would
// destroy what it is made from.
void RefuseOverwriting(const std::string& output, const std::string& source);

// The one way Quorin writes a file: the bytes go to a temporary file with a
// short hidden name beside the target, which is made durable and renamed
// onto the target only once it is complete. A failure at any step removes
// the temporary again and leaves an older target as it was; the target's
// folder, not the target, must be writable. An existing target keeps its
// permission bits; a new one gets those the umask allows. A symbolic link
// as the target is written through, onto the file it names.
class TAtomicFile {
public:
    // Creates the temporary; EFileNotWritten when the folder refuses it.
    explicit TAtomicFile(const std::string& target);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // EFileNotWritten with the system's reason (a full disk, a file size
    // limit) when not all bytes are taken.
    void Write(const void* bytes, std::size_t size);
    // Makes the file durable and puts it in the target's place.
    void Commit();

    const std::string& Target() const { return FTarget; }
    const std::string& TemporaryPath() const { return FTemporary; }

private:
    [[noreturn]] void Fail(int error) const;

    std::string FTarget;   // as given, for the messages
    std::string FReplaced; // the file replaced: the target, or what its link names
    std::string FTemporary;
    int FHandle = -1;
    bool FCommitted = false;
};

} // namespace quorin
