// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileBytes.h"
#include "MapFiles.h"
#include "ShrinkGuard.h"
#include "TempDir.h"

#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace quorin;

namespace {

// File sizes are built from the real page size, because a read past the end of a cut file faults
// by whole pages, not by bytes.
const std::size_t Page = std::size_t(::sysconf(_SC_PAGESIZE));

// The values run from 1 to 251 and are never 0, so a zero read from a view cannot come from the
// file. As 251 does not divide the page size, pages differ: with pages of 4096 bytes the second
// one starts with 4096 % 251 + 1 = 81.
std::vector<std::uint8_t> Pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(i % 251 + 1);
    return bytes;
}

// Sums every byte as a decoder would walk the cells.
std::uint64_t SumOf(const volatile std::uint8_t* bytes, std::size_t size)
{
    // The bytes are volatile, so each read is really made even where the caller drops the sum;
    // otherwise the compiler could leave out the walk that has to fault.
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += bytes[i];
    return sum;
}

// Blocks forever when the call under test blocks: SIGALRM ends the test
// program instead of leaving it hanging.
struct AlarmGuard {
    explicit AlarmGuard(unsigned seconds) { ::alarm(seconds); }
    // alarm(0) cancels the pending alarm, so it cannot end a later test.
    ~AlarmGuard() { ::alarm(0); }
};

} // namespace

TEST(ShrinkGuard, AFileCutUnderAReadOnlyViewReadsAsZerosAndIsRecorded)
{
    struct Case { const char* name; bool otherThread; };
    // SIGBUS goes to the thread that made the faulting read, so the guard has to work on a thread
    // other than the one that opened the stream.
    for (const Case c : {Case{"reader on this thread", false}, Case{"reader on another thread", true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("shrinking.bin");
        WriteBytes(path, Pattern(4 * Page));
        const std::string untouchedPath = dir.File("untouched.bin");
        WriteBytes(untouchedPath, Pattern(2 * Page));
        TMemMapStream stream(path), untouched(untouchedPath);
        stream.SetReadOnly(true);
        untouched.SetReadOnly(true);
        stream.SetActive(true);
        untouched.SetActive(true);
        ASSERT_EQ(stream.Memory()[Page + 1], Pattern(2 * Page)[Page + 1]);
        EXPECT_FALSE(stream.CutShort());

        // Ten bytes of the second page remain. Reads in that page still work, with zeros after the
        // tenth byte; the third page is the first one that faults.
        ASSERT_EQ(::truncate(path.c_str(), off_t(Page + 10)), 0);
        // The walk passes the new end: it must come back, not end the process.
        if (c.otherThread)
            std::thread([&] { SumOf(stream.Memory(), stream.MapSize()); }).join();
        else
            SumOf(stream.Memory(), stream.MapSize());
        EXPECT_TRUE(stream.CutShort());
        EXPECT_EQ(SumOf(stream.Memory(), stream.MapSize()), 0u) << "the whole view reads as zeros once the file was cut";
        EXPECT_FALSE(untouched.CutShort()) << "the record belongs to the view that was cut";
        EXPECT_EQ(SumOf(untouched.Memory(), untouched.MapSize()), SumOf(Pattern(2 * Page).data(), 2 * Page));
        std::uint8_t byte = 1;
        // This position lies beyond the cut but inside the view, so Read succeeds and delivers a
        // zero. The byte starts as 1 to show that it was written.
        stream.SetMapPosition(3 * Page);
        EXPECT_EQ(stream.Read(&byte, 1), 1);
        EXPECT_EQ(byte, 0);
    }
}

TEST(ShrinkGuard, ARegionIsForgottenWhenItsStreamCloses)
{
    TempDir dir;
    const std::string path = dir.File("closed.bin");
    WriteBytes(path, Pattern(3 * Page));
    TMemMapStream stream(path);
    stream.SetReadOnly(true);
    stream.SetActive(true);
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    EXPECT_EQ(SumOf(stream.Memory(), stream.MapSize()), 0u);
    // Kept for the check after closing, when Memory no longer gives the address. A later mapping
    // may get the same address and must not inherit the record.
    const void* oldBase = stream.Memory();
    stream.SetActive(false);
    EXPECT_FALSE(RegionShrunk(oldBase));
    // Far more streams than the guard has places for, one after the other.
    WriteBytes(path, Pattern(Page));
    // Each stream has to give its place back when it is destroyed, or the places would run out
    // during the loop.
    for (int i = 0; i < 1000; ++i) {
        TMemMapStream again(path);
        again.SetReadOnly(true);
        again.SetActive(true);
        ASSERT_FALSE(again.CutShort());
    }
}

TEST(ShrinkGuardDeathTest, AFaultOutsideEveryGuardedRegionStillEndsTheProcess)
{
    TempDir dir;
    const std::string path = dir.File("unguarded.bin");
    WriteBytes(path, Pattern(3 * Page));
    // A guarded view makes sure the handler is installed.
    TMemMapStream guarded(path);
    guarded.SetReadOnly(true);
    guarded.SetActive(true);
    // Accepts death by a signal as well as a non-zero exit status; only a normal exit with 0
    // counts as having survived.
    const auto dies = [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); };
    // The view is mapped directly, not through a stream, so the guard does not know it. If the
    // read came back, byte - byte would exit with 0 and fail the test, as does a failed cut.
    EXPECT_EXIT(
        {
            const int fd = ::open(path.c_str(), O_RDONLY);
            auto* view = static_cast<volatile std::uint8_t*>(::mmap(nullptr, 3 * Page, PROT_READ, MAP_SHARED, fd, 0));
            if (::ftruncate(::open(path.c_str(), O_RDWR), 0) != 0)
                std::_Exit(0);
            const std::uint8_t byte = view[2 * Page];
            std::_Exit(byte - byte);
        },
        dies, "");
    // A raised SIGBUS comes from no faulting read in a guarded view, so the handler must not
    // swallow it.
    EXPECT_EXIT({ std::raise(SIGBUS); std::_Exit(0); }, dies, "");
}

TEST(MapFileOpen, AFileThatIsNotRegularIsRefusedWithoutBlocking)
{
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir.File("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address was zeroed and at most its size less one is copied, so the path stays
    // terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Opening a fifo for reading normally waits for a writer, so a blocking open would hang here
    // without the alarm.
    AlarmGuard alarm(20);
    // /dev/zero can be opened and mapped, so a failing open or mmap would not keep it out; the
    // kind of file has to be checked.
    for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero"), socketPath}) {
        for (bool readOnly : {true, false}) {
            SCOPED_TRACE(path + (readOnly ? " read-only" : " writable"));
            TMemMapStream stream(path);
            stream.SetReadOnly(readOnly);
            try {
                stream.SetActive(true);
                ADD_FAILURE() << "opened";
            } catch (const EMemoryMappedFile& error) {
                EXPECT_EQ(std::string(error.what()), "Could not open file " + path);
            }
            EXPECT_FALSE(stream.Active());
        }
    }
    ::close(listener);
}
