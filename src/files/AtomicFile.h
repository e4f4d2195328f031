// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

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

// A file a command reads, for the refusal to write over it: what it is to
// the command ("product", "palette", "overlay"...) and its path.
struct TNamedInput {
    std::string Role;
    std::string Path;
};

// Raises EFileNotWritten before anything is written when `output` is one of
// the inputs under whatever name, "It is the ROLE PATH itself" as its
// reason: writing the output would destroy what it is made from. An input
// that does not exist, or has an empty path (one the command goes without),
// has nothing to lose.
void RefuseOverwritingAny(const std::string& output, const std::vector<TNamedInput>& inputs);
// The same for the one product the output is made from.
void RefuseOverwriting(const std::string& output, const std::string& source);

// Makes what a handle refers to durable: 0, or -1 with errno set, as fsync
// does. A test puts one here that records when it is called, or fails.
using TFileSync = std::function<int(int handle)>;

// The one way Quorin writes a file: the bytes go to a temporary file with a
// short hidden name beside the target, which is made durable and renamed
// onto the target only once it is complete. A failure at any step removes
// the temporary again and leaves an older target as it was; the target's
// folder, not the target, must be writable. An existing target keeps its
// permission bits; a new one gets those the umask allows. A symbolic link
// as the target is written through, onto the file it names. Temporaries
// that killed runs left in that folder are removed first (Temporaries.h).
//
// A target that is no file to replace is written straight into instead,
// as a shell redirect would: a pipe (a FIFO), a character device
// (/dev/null, a terminal), and every name of a descriptor this process has
// open (/dev/stdout, /dev/fd/N, /proc/self/fd/N), whatever that descriptor
// leads to; the descriptor's own offset and append mode hold, so that
// `> file` or `>> file` gets the bytes where the shell means them to go,
// not a new file renamed over its own. Opening a pipe waits for its reader.
// No whole-or-nothing promise can hold there: what was written before a
// failure has gone already. A pipe whose reader has left fails the write
// (EPIPE) rather than ending the process. Any other target that is not a
// regular file (a folder, a socket, a block device) is refused before
// anything is written.
class TAtomicFile {
public:
    // Creates the temporary, or opens the target written straight into;
    // EFileNotWritten when that fails or the target is refused. An empty
    // sync is fsync.
    explicit TAtomicFile(const std::string& target, TFileSync sync = {});
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // EFileNotWritten with the system's reason (a full disk, a file size
    // limit, a reader gone) when not all bytes are taken.
    void Write(const void* bytes, std::size_t size);
    // Makes the file durable and puts it in the target's place; for a
    // target written straight into, only lets go of it.
    void Commit();

    const std::string& Target() const { return FTarget; }
    // Whether the bytes go straight into the target: no temporary, no rename.
    bool WritesStraight() const { return FStraight; }
    // Where the bytes go by name, for a library that opens the file itself:
    // the temporary, or the target itself when it is written straight into.
    const std::string& TemporaryPath() const { return FStraight ? FTarget : FTemporary; }

private:
    [[noreturn]] void Fail(int error) const;
    bool OpenStraight();
    void CreateTemporary();

    std::string FTarget;   // as given, for the messages
    std::string FReplaced; // the file replaced: the target, or what its link names
    std::string FTemporary;
    TFileSync FSync;
    int FHandle = -1;
    bool FStraight = false;
    bool FCommitted = false;
};

} // namespace quorin
