// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicFile.h"
#include "FileBytes.h"
#include "FullDisk.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorin;
namespace fs = std::filesystem;

namespace {

// Runs TAtomicFile on real files, pipes, devices and sockets, then looks at what the target holds,
// which names its folder shows and what the error says. Most tests go through Writing, which
// creates a writer, writes once and commits; Failure turns an EFileNotWritten into a message and
// the reason nested in it, so success and failure are both plain comparisons. Regular files are
// expected to be replaced by a rename from a temporary in the same folder, while pipes, devices
// and open descriptors are written directly. Names is the usual check that no temporary stays
// behind.
std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    // As 31 is odd, the pattern passes through all 256 byte values before it repeats, and contents
    // made with different seeds here differ at every position.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(i * 31 + seed);
    return bytes;
}

// The names in a folder, hidden ones included.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no set order; sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

struct TFailure {
    // What remains when the action returns normally, so tests compare against this text to require
    // success.
    std::string Message = "<nothing raised>";
    std::string Reason;
};

// Runs the action and records how it failed. Only EFileNotWritten is caught; another exception
// goes on to gtest, which fails the test.
template <typename TAction>
TFailure Failure(const TAction& action)
{
    TFailure failure;
    try {
        action();
    } catch (const EFileNotWritten& error) {
        failure.Message = error.what();
        try {
            // The system's reason travels as a nested exception. When none is nested this call
            // does nothing and Reason stays empty.
            std::rethrow_if_nested(error);
        } catch (const std::exception& inner) {
            failure.Reason = inner.what();
        }
    }
    return failure;
}

// The writer lives inside the lambda, so it is destroyed by the time this returns, whether it
// succeeded or threw. Callers can list the folder at once and see what a finished writer leaves.
TFailure Writing(const std::string& target, const std::vector<std::uint8_t>& bytes, const TFileSync& sync = {})
{
    return Failure([&] {
        TAtomicFile file(target, sync);
        file.Write(bytes.data(), bytes.size());
        file.Commit();
    });
}

// Everything a descriptor gives until its end, read on a thread of its own
// as the program at the other end of a pipe would.
class TReader {
public:
    // The thread starts in the initialiser list and calls `open` itself, so an open that blocks
    // holds up the thread and not the test. It then owns the descriptor and closes it.
    explicit TReader(std::function<int()> open)
        : FThread([this, open] {
              const int handle = open();
              std::uint8_t buffer[4096];
              // For a pipe, read gives 0 only once no writing end is open any more, so a test must
              // close its own end before it waits for the bytes.
              for (ssize_t got; (got = ::read(handle, buffer, sizeof buffer)) > 0;)
                  FBytes.insert(FBytes.end(), buffer, buffer + got);
              ::close(handle);
          })
    {
    }
    // Destroying a thread that is still joinable would terminate the program, so a test that
    // leaves before calling Bytes() is joined here.
    ~TReader()
    {
        if (FThread.joinable())
            FThread.join();
    }
    // To be called once: a second join would throw. The join also makes FBytes complete and
    // readable from this thread.
    std::vector<std::uint8_t> Bytes()
    {
        FThread.join();
        return FBytes;
    }

private:
    std::vector<std::uint8_t> FBytes;
    // Declared after FBytes on purpose: members are initialised in this order, and the thread
    // appends to FBytes as soon as it starts.
    std::thread FThread;
};

// Making a device node can succeed where opening it is refused, as on a file system mounted with
// nodev, so only an actual open tells.
bool WritableDevice(const std::string& path)
{
    const int handle = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (handle < 0)
        return false;
    ::close(handle);
    return true;
}

// Sets the modification time 120 seconds back, past the minute after which a temporary counts as
// left over. The access time is kept, and a symbolic link is aged itself, not what it points to.
void MakeOld(const std::string& path)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 120, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    // The new content is 1 MiB, well over both the 64 KiB disk and the 64 KiB size limit, while
    // the old 4096 bytes fit in either.
    const std::vector<std::uint8_t> old = Bytes(4096, 1), large = Bytes(1 << 20, 2);
    struct Case {
        const char* name;
        bool smallDisk;    // on a file system of 64 KiB
        rlim_t sizeLimit;  // 0 for none
        TFileSync sync;    // empty: fsync
        std::string reason;
    };
    // Fails in the way fsync does, with -1 and errno set, since the expected reason is the
    // system's text for EIO.
    const TFileSync failingSync = [](int) {
        errno = EIO;
        return -1;
    };
    const Case cases[] = {
        {"a full disk", true, 0, {}, "No space left on device"},
        {"a file size limit", false, 64 << 10, {}, "File too large"},
        {"a sync that fails", false, 0, failingSync, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::optional<TSmallDisk> disk;
        // Mounting may not be possible for the user running the test; then this case alone is
        // passed over and the others still run.
        if (c.smallDisk && !disk.emplace("64k").Mounted()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": no file system of its own can be mounted here\n";
            continue;
        }
        const fs::path folder = disk ? disk->Path() : dir.Path();
        const std::string target = (folder / "out.png").string();
        WriteBytes(target, old);
        TFailure failure;
        {
            // The inner block ends the limit object's life with the write, ahead of the checks
            // below and of the next case.
            std::optional<TFileSizeLimit> limit;
            if (c.sizeLimit != 0)
                limit.emplace(c.sizeLimit);
            failure = Writing(target, large, c.sync);
        }
        EXPECT_EQ(failure.Message, "Cannot write " + target);
        EXPECT_EQ(failure.Reason, c.reason);
        EXPECT_EQ(ReadBytes(target), old) << "the old file stays whole";
        EXPECT_EQ(Names(folder), std::vector<std::string>{"out.png"}) << "no temporary is left";
    }
}

TEST(AtomicFile, AFolderThatCannotTakeTheFileGivesTheSystemsReason)
{
    TempDir dir;
    const std::string file = dir.File("plain");
    WriteBytes(file, Bytes(10, 3));
    struct Case {
        std::string target;
        std::string reason;
    };
    // The second target uses a plain file as a folder, which the system reports differently from a
    // folder that is missing.
    const Case cases[] = {
        {dir.File("missing/out.png"), "No such file or directory"},
        {file + "/out.png", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const TFailure failure = Writing(c.target, Bytes(100, 4));
        EXPECT_EQ(failure.Message, "Cannot write " + c.target);
        EXPECT_EQ(failure.Reason, c.reason);
    }
    // Neither attempt may leave anything, which also rules out creating the missing folder.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"plain"});
}

TEST(AtomicFile, ReplacesTheTargetWholeAndKeepsItsPermissions)
{
    TempDir dir;
    const std::string target = dir.File("out.png");
    const std::vector<std::uint8_t> second = Bytes(5000, 6);

    ASSERT_EQ(Writing(target, Bytes(100, 5)).Message, "<nothing raised>");
    // The umask can only be read by setting it, hence the change to 0 and straight back. With a
    // umask of 022 the new file should get 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0666 & ~mask)) << "a new file: what the umask allows";

    fs::permissions(target, fs::perms(0640));
    ASSERT_EQ(Writing(target, second).Message, "<nothing raised>");
    EXPECT_EQ(ReadBytes(target), second);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640)) << "an existing file keeps its bits";
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.png"});
}

TEST(AtomicFile, ALinkAsTheTargetStaysALinkToTheNewBytes)
{
    TempDir dir;
    fs::create_directory(dir.Path() / "real");
    const std::string real = dir.File("real/picture.png"), link = dir.File("link.png");
    WriteBytes(real, Bytes(10, 7));
    // The link's text is relative, so it counts from the folder of the link and not from the
    // working directory; a writer that follows it has to resolve it that way.
    fs::create_symlink("real/picture.png", link);
    const std::vector<std::uint8_t> bytes = Bytes(300, 8);
    ASSERT_EQ(Writing(link, bytes).Message, "<nothing raised>");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), bytes);
    // A temporary left beside the real file would show in this listing.
    EXPECT_EQ(Names(dir.Path() / "real"), std::vector<std::string>{"picture.png"});
}

// The sync is the only step a crash cares about: removed, or moved after
// the rename, nothing else would show it.
TEST(AtomicFile, TheWholeFileIsMadeDurableBeforeTheRenameAndTheFolderAfter)
{
    TempDir dir;
    const std::string target = dir.File("out.png");
    const std::vector<std::uint8_t> bytes = Bytes(3000, 2);
    WriteBytes(target, Bytes(10, 1));
    std::vector<std::string> steps;
    // Stands in for fsync and notes at each call what the descriptor is, whether it holds all the
    // bytes, and whether the target already shows the new content.
    const TFileSync recording = [&](int handle) {
        struct stat info {};
        ::fstat(handle, &info);
        // The old content is 10 bytes and the new 3000, so reading the target by its name tells
        // whether the rename has happened.
        const std::string when = ReadBytes(target) == bytes ? ", after the rename" : ", before the rename";
        if (S_ISDIR(info.st_mode)) {
            steps.push_back("the folder" + when);
        } else {
            std::vector<std::uint8_t> held(std::size_t(info.st_size));
            // pread leaves the writer's file offset alone. It needs a descriptor open for reading
            // too; on a write-only one it fails and the step is recorded as "part of the file".
            const bool read = ::pread(handle, held.data(), held.size(), 0) == ssize_t(held.size());
            steps.push_back((read && held == bytes ? "the whole file" : "part of the file") + when);
        }
        return ::fsync(handle);
    };
    ASSERT_EQ(Writing(target, bytes, recording).Message, "<nothing raised>");
    // The list is exact: a missing, additional or misplaced sync fails the test.
    EXPECT_EQ(steps, (std::vector<std::string>{"the whole file, before the rename", "the folder, after the rename"}));
    EXPECT_EQ(ReadBytes(target), bytes);
}

TEST(AtomicFile, TheInputsOfACommandAreRefusedAsOutputsUnderAnyName)
{
    TempDir dir;
    // All three files get the same bytes, so a refusal must come from being the same file and not
    // from equal content: `other` matches the product byte for byte and is still allowed.
    const std::string product = dir.File("product.hdf"), palette = dir.File("pal.cpt"), other = dir.File("other.hdf");
    WriteBytes(product, Bytes(100, 9));
    WriteBytes(palette, Bytes(100, 9));
    WriteBytes(other, Bytes(100, 9));
    fs::create_hard_link(palette, dir.File("hard.cpt"));
    fs::create_symlink("product.hdf", dir.File("soft.hdf"));
    // An empty path stands for an input that was not given, and the last input names a file that
    // does not exist; neither may raise an error.
    const std::vector<TNamedInput> inputs = {
        {"product", product}, {"palette", palette}, {"overlay", ""}, {"compare file", dir.File("missing.hdf")}};
    struct Case {
        std::string output;
        std::string reason; // empty: written
    };
    const Case cases[] = {
        {product, "It is the product " + product + " itself"},
        {dir.File("./product.hdf"), "It is the product " + product + " itself"},
        {dir.File("soft.hdf"), "It is the product " + product + " itself"},
        {dir.File("hard.cpt"), "It is the palette " + palette + " itself"},
        {other, ""},
        {dir.File("new.png"), ""},
        {dir.File("missing.hdf"), ""}, // an input that is not there loses nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // The message names the output as it was typed and the reason names the input's own path,
        // so a person who gave a link learns which file it leads to.
        const TFailure failure = Failure([&] { RefuseOverwritingAny(c.output, inputs); });
        EXPECT_EQ(failure.Message, c.reason.empty() ? "<nothing raised>" : "Cannot write " + c.output);
        EXPECT_EQ(failure.Reason, c.reason);
    }
    const TFailure single = Failure([&] { RefuseOverwriting(dir.File("soft.hdf"), product); });
    EXPECT_EQ(single.Reason, "It is the product " + product + " itself");
}

// The reading end of each pipe is read on a thread while another writing
// end stays open, so that a fault that renames a file over the FIFO ends
// the test (nothing read) instead of leaving the reader waiting.
TEST(AtomicFile, APipeIsWrittenStraightIntoAndStaysAPipe)
{
    const std::vector<std::uint8_t> bytes = Bytes(300000, 3); // more than a pipe holds at once
    enum TPipe { Named, Descriptor, NonBlocking };
    // The third kind makes the writing end non-blocking: once the pipe is full a write fails with
    // EAGAIN, and the writer has to wait and go on rather than give up.
    for (const TPipe kind : {Named, Descriptor, NonBlocking}) {
        const bool named = kind == Named;
        SCOPED_TRACE(named ? "a FIFO by its name" : kind == Descriptor ? "/dev/fd/N of a pipe" : "a non-blocking one");
        TempDir dir;
        std::string target;
        int ends[2] = {-1, -1};
        if (named) {
            target = dir.File("pipe");
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
            // Opening a FIFO normally waits for the other side. A non-blocking open for reading
            // returns at once, and with a reader present the open for writing that follows does
            // not wait either.
            ends[0] = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ends[1] = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
            // Back to blocking reads: otherwise the thread would get EAGAIN from a pipe that is
            // empty for a moment and stop too early.
            ASSERT_EQ(::fcntl(ends[0], F_SETFL, 0), 0);
        } else {
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC | (kind == NonBlocking ? O_NONBLOCK : 0)), 0);
            // pipe2 set the flag on both ends; it is cleared on the reading end alone, so the
            // writing end keeps it.
            ASSERT_EQ(::fcntl(ends[0], F_SETFL, 0), 0);
            target = "/dev/fd/" + std::to_string(ends[1]);
        }
        TReader reader([&] { return ends[0]; });
        // ends[1] stays open during the write and is closed right after. That close lets the
        // reader reach the end, so it has to come before Bytes(), which waits for the thread.
        const TFailure failure = Writing(target, bytes);
        ::close(ends[1]);
        EXPECT_EQ(failure.Message, "<nothing raised>") << failure.Reason;
        EXPECT_EQ(reader.Bytes(), bytes);
        if (named) {
            EXPECT_TRUE(fs::is_fifo(target));
            EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"pipe"}) << "no temporary";
        }
    }
}

// As root a fault would replace the device: the test then writes into a
// null device of its own rather than the system's.
TEST(AtomicFile, ACharacterDeviceStaysADevice)
{
    TempDir dir;
    std::string device = "/dev/null";
    if (::geteuid() == 0) {
        device = dir.File("null");
        // Device 1, 3 is the null device on Linux. Root may still be refused the node, or the use
        // of it, for example in a container.
        if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0 || !WritableDevice(device)) {
            std::cout << "[ SKIPPED  ] no device node of its own can be made here\n";
            return;
        }
    }
    const std::string link = dir.File("mynull");
    fs::create_symlink(device, link);
    // Taken once the device and link exist, so any further name after a write is a leftover.
    const std::vector<std::string> names = Names(dir.Path());
    for (const std::string& target : {device, link}) {
        SCOPED_TRACE(target);
        const TFailure failure = Writing(target, Bytes(5000, 4));
        EXPECT_EQ(failure.Message, "<nothing raised>") << failure.Reason;
        EXPECT_TRUE(fs::is_character_file(device));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Names(dir.Path()), names) << "no temporary";
    }
}

// `--render /dev/stdout P >> log`: the bytes go where the shell's
// descriptor points, after what it holds, not into a new file renamed over
// the one the shell opened.
TEST(AtomicFile, AnOpenDescriptorOfARegularFileIsWrittenAtItsOwnOffset)
{
    TempDir dir;
    const std::string file = dir.File("log");
    // On Linux, opening /dev/fd/N for a regular file gives a fresh offset of 0 and drops O_APPEND.
    // Opened that way, the writer would start over the header instead of after its 7 bytes.
    const int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(::write(handle, "header\n", 7), 7);
    struct stat before {};
    ::stat(file.c_str(), &before);
    const std::vector<std::uint8_t> bytes = Bytes(1000, 5);
    const TFailure failure = Writing("/dev/fd/" + std::to_string(handle), bytes);
    EXPECT_EQ(failure.Message, "<nothing raised>") << failure.Reason;
    ASSERT_EQ(::write(handle, "footer\n", 7), 7) << "the descriptor stays the caller's";
    ::close(handle);
    const std::string header = "header\n", footer = "footer\n";
    std::vector<std::uint8_t> expected(header.begin(), header.end());
    expected.insert(expected.end(), bytes.begin(), bytes.end());
    expected.insert(expected.end(), footer.begin(), footer.end());
    EXPECT_EQ(ReadBytes(file), expected);
    struct stat after {};
    ::stat(file.c_str(), &after);
    // A rename over the log would bring another inode, and the shell's descriptor would keep
    // writing into a file that no longer has a name.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a new one";
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"log"});
}

TEST(AtomicFile, AReaderThatLeavesFailsTheWriteAndNotTheProgram)
{
    TempDir dir;
    const std::string target = dir.File("pipe");
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    const std::vector<std::uint8_t> bytes = Bytes(1 << 20, 6);
    const TFailure failure = Failure([&] {
        // With no reader the writer's own open of the FIFO would wait for one, so a reader is
        // opened first, without blocking, and leaves before the first byte is written.
        const int reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        TAtomicFile file(target); // opens at once: there is a reader
        ::close(reader);
        // Writing to a pipe without readers raises SIGPIPE, which by default ends the process, and
        // then gives EPIPE. Only a writer that keeps the signal off gets to report the error.
        file.Write(bytes.data(), bytes.size());
        file.Commit();
    });
    EXPECT_EQ(failure.Message, "Cannot write " + target);
    EXPECT_EQ(failure.Reason, "Broken pipe");
    // A writer that merely blocked SIGPIPE would leave it pending, and it would strike once
    // unblocked; so the pending set has to be free of it.
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no signal left to arrive later";
}

TEST(AtomicFile, OtherTargetsThatAreNoFilesAreRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    fs::create_directory(dir.Path() / "folder");
    fs::create_directory_symlink("folder", dir.Path() / "to-folder");
    const std::string socketPath = dir.File("socket");
    const int socketHandle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. Requiring strictly less room than it has keeps a
    // terminating zero from the zeroed address; a very long temporary folder path fails here.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(socketHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::vector<std::string> names = Names(dir.Path());
    struct Case {
        std::string target;
        std::string reason;
    };
    const Case cases[] = {
        {dir.File("folder"), "It is a folder"},
        {dir.File("to-folder"), "It is a folder"},
        {socketPath, "It is a socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The constructor alone must refuse: there is neither a Write nor a Commit in this action.
        const TFailure failure = Failure([&] { TAtomicFile file(c.target); });
        EXPECT_EQ(failure.Message, "Cannot write " + c.target);
        EXPECT_EQ(failure.Reason, c.reason);
        EXPECT_EQ(Names(dir.Path()), names);
        EXPECT_TRUE(fs::is_empty(dir.Path() / "folder"));
    }
    ::close(socketHandle);
}

// A killed run's temporary goes once it is a minute old, at the next write
// into its folder; one a live writer holds stays however old, and so does
// every file that is not ours.
TEST(AtomicFile, TemporariesThatKilledRunsLeftAreRemovedAndNothingElse)
{
    TempDir dir;
    std::string leftover;
    {
        // The child sends the name of its temporary through this pipe, since the parent cannot
        // know a name chosen in the child.
        int report[2] = {-1, -1};
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TAtomicFile file(dir.File("killed.png"));
            file.Write("partial", 7);
            // The newline marks the end of the name, so the parent can tell a whole name from part
            // of one.
            const std::string name = file.TemporaryPath() + "\n";
            if (::write(report[1], name.data(), name.size()) == ssize_t(name.size()))
                for (;;)
                    ::pause();
            // Reached only when the name could not be sent. _Exit runs no destructors, so the
            // child's copy of `dir` does nothing to the folder the parent still uses.
            std::_Exit(1);
        }
        ::close(report[1]);
        char buffer[4096];
        // A read may bring only part of the name, so it goes on until the newline. As the parent
        // has closed its own writing end, a child that dies early ends the loop with a read of 0.
        for (ssize_t got; leftover.find('\n') == std::string::npos && (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
            leftover.append(buffer, std::size_t(got));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(report[0]);
        ASSERT_FALSE(leftover.empty());
        leftover.pop_back();
    }
    ASSERT_TRUE(fs::exists(leftover));
    MakeOld(leftover);

    // Stays open until the end of the test and is aged like the leftover, so what sets the two
    // apart is that this one still has a living writer.
    TAtomicFile live(dir.File("live.png"));
    live.Write("live", 4);
    // After the write, because writing would set the modification time to now again.
    MakeOld(live.TemporaryPath());

    struct Case {
        const char* name;
        std::string file;
        bool old;
    };
    // The old names each miss the form of a temporary, ".quorin-" and six letters or digits, in
    // one respect; the fresh one has the right form and is spared by its age alone.
    const Case others[] = {
        {"a fresh temporary", ".quorin-d4E5f6", false},
        {"a longer name", ".quorin-j1K2l3m", true},
        {"a shorter name", ".quorin-n4O5p", true},
        {"not letters and digits", ".quorin-q6R.s8", true},
        {"a name that is not hidden", "quorin-t9U1v2", true},
        {"a twin's temporary", ".quorin-0123456789abcdef.part-aa1AA1", true},
    };
    for (const Case& c : others) {
        WriteBytes(dir.File(c.file), {1, 2, 3});
        if (c.old)
            MakeOld(dir.File(c.file));
    }
    // Right form and old enough, but a folder and a link rather than regular files, so both must
    // stay.
    fs::create_directory(dir.File(".quorin-w3X4y5"));
    fs::create_symlink("killed.png", dir.File(".quorin-z6A7b8"));
    MakeOld(dir.File(".quorin-w3X4y5"));
    MakeOld(dir.File(".quorin-z6A7b8"));

    // The whole setup has to come before this line: the checks look at the folder as soon as this
    // writer exists, with no Write or Commit on it.
    TAtomicFile next(dir.File("next.png"));
    EXPECT_FALSE(fs::exists(leftover)) << "the killed run's";
    EXPECT_TRUE(fs::exists(live.TemporaryPath())) << "the live writer's";
    for (const Case& c : others)
        EXPECT_TRUE(fs::exists(dir.File(c.file))) << c.name;
    EXPECT_TRUE(fs::is_directory(dir.File(".quorin-w3X4y5")));
    // killed.png was not committed, so the link points to nothing; is_symlink looks at the link
    // itself, where exists would follow it and say no.
    EXPECT_TRUE(fs::is_symlink(dir.File(".quorin-z6A7b8")));
    // Shows that the live writer was not disturbed: its temporary can still be committed and holds
    // all its bytes.
    live.Commit();
    EXPECT_EQ(ReadBytes(dir.File("live.png")), (std::vector<std::uint8_t>{'l', 'i', 'v', 'e'}));
}
