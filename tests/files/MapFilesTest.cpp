// SPDX-License-Identifier: GPL-3.0-or-later
#include "MapFiles.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace quorin;

namespace {

// The value i * 7 + 1 wraps at 256, and as 7 is odd no two of the 100 bytes are alike: byte 0 is
// 1, byte 39 is 274 - 256 = 18, byte 99 is 694 - 512 = 182. A byte taken from the wrong place
// therefore shows.
std::vector<std::uint8_t> Hundred()
{
    std::vector<std::uint8_t> bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

// Runs the statement and hands back the message of the exception class E.
template <typename E, typename F>
std::string MessageOf(F&& statement)
{
    // An exception of another class than E passes through and fails the test. The text returned at
    // the end matches no expected message, so a statement that raises nothing fails its comparison
    // too.
    try {
        statement();
    } catch (const E& error) {
        return error.what();
    }
    return "<nothing raised>";
}

class MapStreamTest : public ::testing::Test {
protected:
    // Each test starts from a freshly written file, so one test may cut or overwrite it without
    // touching the next.
    void SetUp() override { WriteBytes(FPath, Hundred()); }

    // The mode is set first because SetActive is the call that opens and maps the file. The caller
    // owns the stream.
    std::unique_ptr<TMemMapStream> Open(bool readOnly)
    {
        auto stream = std::make_unique<TMemMapStream>(FPath);
        stream->SetReadOnly(readOnly);
        stream->SetActive(true);
        return stream;
    }

    // Declared ahead of FPath, whose initialiser calls File on it; members are built in the order
    // of their declaration.
    TempDir FFolder;
    std::string FPath = FFolder.File("data.bin");
};

} // namespace

TEST_F(MapStreamTest, ReadOnlyMapCoversTheWholeFile)
{
    auto stream = Open(true);
    ASSERT_EQ(stream->MapSize(), 100u);
    EXPECT_EQ(std::memcmp(stream->Memory(), Hundred().data(), 100), 0);
    EXPECT_TRUE(stream->StateValid());

    std::vector<std::uint8_t> buffer(100);
    EXPECT_EQ(stream->Read(buffer.data(), 100), 100);
    EXPECT_EQ(buffer, Hundred());
    // The position now stands at 100, the end, which is a valid place to be but not to read from:
    // one more byte raises and leaves it there.
    std::uint8_t one = 0;
    EXPECT_EQ(MessageOf<EMMEndOfFile>([&] { stream->Read(&one, 1); }), "Cannot read beyond end of file");
    EXPECT_EQ(stream->Position(), 100);
}

TEST_F(MapStreamTest, ReadCrossingTheEndIsRefusedWhole)
{
    auto stream = Open(true);
    stream->Seek(90, 0);
    std::vector<std::uint8_t> buffer(20, 0xEE);
    // 90 + 11 = 101 passes the end by one byte. The ten bytes that would fit are not handed over
    // either: the buffer keeps its 0xEE filling and the position stays at 90, so the read of 10
    // below succeeds.
    EXPECT_THROW(stream->Read(buffer.data(), 11), EMMEndOfFile);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(20, 0xEE));
    EXPECT_EQ(stream->Position(), 90);
    EXPECT_EQ(stream->Read(buffer.data(), 10), 10);
    EXPECT_EQ(buffer[9], Hundred()[99]);
}

TEST_F(MapStreamTest, NonPositiveReadCountsReadNothing)
{
    auto stream = Open(true);
    stream->Seek(10, 0);
    std::uint8_t byte = 0;
    EXPECT_EQ(stream->Read(&byte, 0), 0);
    // The count is signed. A negative one means nothing to read: it neither raises nor moves the
    // position back to 5.
    EXPECT_EQ(stream->Read(&byte, -5), 0);
    EXPECT_EQ(stream->Position(), 10);
}

TEST_F(MapStreamTest, SeekTargetsAndRefusals)
{
    struct Case {
        std::int32_t offset;
        std::uint16_t origin;
        std::int32_t expected; // -1: refused, the position stays at 40
    };
    // Origin 0 counts from the start, 1 from the current position and 2 from the end, and targets
    // from 0 to 100 are accepted: {60, 1} gives 40 + 60 = 100, {61, 1} gives 101 and is refused,
    // {-101, 2} gives -1 and is refused. The unknown origins 3 and 0xFFFF leave the position at 40
    // and return it.
    const Case cases[] = {
        {0, 2, 100}, {1, 2, -1},   {-1, 0, -1},  {-100, 2, 0}, {-101, 2, -1}, {100, 0, 100},
        {10, 1, 50}, {60, 1, 100}, {61, 1, -1},  {-41, 1, -1}, {5, 3, 40},    {5, 0xFFFF, 40},
    };
    auto stream = Open(true);
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " origin " + std::to_string(c.origin));
        // Back to 40 for each case, since the accepted seeks of earlier cases have moved the
        // position.
        stream->Seek(40, 0);
        if (c.expected < 0) {
            EXPECT_EQ(MessageOf<EMMEndOfFile>([&] { stream->Seek(c.offset, c.origin); }),
                      "Cannot read beyond end of file");
            EXPECT_EQ(stream->Position(), 40);
        } else {
            EXPECT_EQ(stream->Seek(c.offset, c.origin), c.expected);
        }
    }
    EXPECT_THROW(stream->SetMapPosition(101), EMMEndOfFile);
    // The 64-bit overload must refuse what does not fit in 32 bits: cut down to them, 2^32 would
    // turn into 0, a valid position, and the seek would seem to work.
    EXPECT_THROW(stream->Seek(std::int64_t{1} << 32, TSeekOrigin::soBeginning), ERangeError);
    EXPECT_EQ(stream->GetSize(), 100);
}

TEST_F(MapStreamTest, WriteToReadOnlyMapNamesTheFileOnly)
{
    auto stream = Open(true);
    std::uint8_t byte = 1;
    // The message carries the bare file name, while that of a failed open gives the full path.
    EXPECT_EQ(MessageOf<EMemoryMappedFile>([&] { stream->Write(&byte, 1); }),
              "The memory map data.bin is readonly");
}

TEST_F(MapStreamTest, WriteUpToTheEndReachesTheFile)
{
    const std::vector<std::uint8_t> tail{'e', 'n', 'd', '!', '!', '!', '!', '!', '!', '.'};
    {
        auto stream = Open(false);
        stream->Seek(90, 0);
        EXPECT_EQ(stream->Write(tail.data(), 10), 10);
        EXPECT_EQ(stream->Position(), 100);
        std::uint8_t byte = 'x';
        EXPECT_EQ(MessageOf<EMMEndOfFile>([&] { stream->Write(&byte, 1); }), "Cannot read beyond end of file");
        stream->Seek(95, 0);
        // 95 + 6 = 101, so nothing of this write may land. The comparison with the file below
        // would show it: bytes 95 to 99 must still hold the four '!' and the '.' of the first
        // write, not a new 'e', 'n', 'd'.
        EXPECT_THROW(stream->Write(tail.data(), 6), EMMEndOfFile);
        EXPECT_EQ(stream->Position(), 95);
        EXPECT_EQ(stream->Write(tail.data(), 0), 0);
        EXPECT_EQ(stream->Write(tail.data(), -3), 0);
    }
    // The stream is closed by now, so this checks what is left in the file afterwards. The first
    // 90 bytes must be as SetUp wrote them.
    auto expected = Hundred();
    std::copy(tail.begin(), tail.end(), expected.begin() + 90);
    EXPECT_EQ(ReadBytes(FPath), expected);
}

TEST_F(MapStreamTest, ActivationIsIdempotentAndRepeatable)
{
    TMemMapStream stream(FPath);
    stream.SetReadOnly(true);
    stream.SetActive(false);
    EXPECT_TRUE(stream.StateValid());
    stream.SetActive(true);
    const std::uint8_t* first = stream.Memory();
    stream.Seek(30, 0);
    // Activating an active stream is no second opening: the view keeps its address and the
    // position stays at 30.
    stream.SetActive(true);
    EXPECT_EQ(stream.Memory(), first);
    EXPECT_EQ(stream.Position(), 30);

    // Deactivation clears the view, its size and the position, yet the state stays valid, so the
    // same object can be activated again below.
    stream.SetActive(false);
    EXPECT_FALSE(stream.Active());
    EXPECT_EQ(stream.Memory(), nullptr);
    EXPECT_EQ(stream.MapSize(), 0u);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_TRUE(stream.StateValid());

    stream.SetActive(true);
    EXPECT_EQ(stream.MapSize(), 100u);
    EXPECT_EQ(stream.Memory()[99], Hundred()[99]);
}

TEST_F(MapStreamTest, NeverActivatedStreamIsDestroyedQuietly)
{
    // Flush and Lock have no view to work on here and report false instead of raising. The
    // destructor runs inside the checked block too.
    EXPECT_NO_THROW({
        TMemMapStream stream(FPath);
        EXPECT_FALSE(stream.Flush());
        EXPECT_FALSE(stream.Lock());
    });
}

TEST(MapStreamOpening, MissingFileOrFolderIsNotOpened)
{
    TempDir folder;
    // A folder exists but cannot serve as a file, and it gets the same message as a missing path.
    // The failed activation leaves the stream inactive with a valid state.
    for (const std::string& path : {folder.File("missing.bin"), folder.Path().string()}) {
        SCOPED_TRACE(path);
        TMemMapStream stream(path);
        stream.SetReadOnly(true);
        EXPECT_EQ(MessageOf<EMemoryMappedFile>([&] { stream.SetActive(true); }), "Could not open file " + path);
        EXPECT_FALSE(stream.Active());
        EXPECT_TRUE(stream.StateValid());
    }
}

TEST(MapStreamOpening, EmptyFileIsRefusedReadOnlyAndGrownWritable)
{
    TempDir folder;
    const std::string path = folder.File("empty.bin");
    WriteBytes(path, {});
    {
        TMemMapStream stream(path);
        stream.SetReadOnly(true);
        // mmap refuses a length of 0 and a read-only stream may not grow the file, so the
        // activation fails and the file must keep its 0 bytes.
        EXPECT_EQ(MessageOf<EMemoryMappedFile>([&] { stream.SetActive(true); }), "Couldn't create map");
        EXPECT_FALSE(stream.Active());
        EXPECT_TRUE(stream.StateValid());
    }
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    {
        TMemMapStream stream(path);
        // A writable stream enlarges the empty file to the default size of 64. Without bytes of
        // the file behind the view, touching its page would raise SIGBUS.
        stream.SetActive(true);
        EXPECT_EQ(stream.MapSize(), stream.DefaultMapSize());
        EXPECT_EQ(stream.MapSize(), 64u);
        stream.Memory()[63] = 0x5A; // the last byte is backed by the file
    }
    ASSERT_EQ(std::filesystem::file_size(path), 64u);
    EXPECT_EQ(ReadBytes(path)[63], 0x5A);
}

TEST(MapStreamOpening, FilesOfTheSameNameShowTheirOwnBytes)
{
    TempDir folder;
    std::filesystem::create_directory(folder.Path() / "a");
    std::filesystem::create_directory(folder.Path() / "b");
    WriteText(folder.File("a/product.hdf4"), "first file");
    WriteText(folder.File("b/product.hdf4"), "the second, longer file");

    TMemMapStream first(folder.File("a/product.hdf4"));
    TMemMapStream second(folder.File("b/product.hdf4"));
    first.SetReadOnly(true);
    second.SetReadOnly(true);
    first.SetActive(true);
    second.SetActive(true);
    // The map name does not tell the two folders apart. The second stream must still show its own
    // 23 bytes and not the 10 of the first, so an equal name must not count as an existing map.
    EXPECT_EQ(first.MapName(), second.MapName());
    EXPECT_FALSE(second.MapExisted());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.Memory()), first.MapSize()), "first file");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.Memory()), second.MapSize()),
              "the second, longer file");
}

TEST_F(MapStreamTest, StreamsOnOneFileShareItsPages)
{
    auto reader = Open(true);
    auto writer = Open(false);
    // True because the reader already has this very file mapped; equal names on different files
    // give false.
    EXPECT_TRUE(writer->MapExisted());
    const char text[] = "shared";
    writer->Write(text, 6);
    EXPECT_EQ(std::memcmp(reader->Memory(), text, 6), 0);
}

TEST(MapStreamOpening, DispositionsCreateOpenAndEmptyTheFile)
{
    struct Case {
        const char* name;
        std::uint8_t disposition;
        bool exists;
        bool opens;
        std::uint32_t mapSize; // writable: an emptied or new file is grown to 64 bytes
    };
    // Code 0 fails on an existing file, 2 and 4 on a missing one. Codes 1 and 4 empty an existing
    // file, which then grows from 0 to 64 bytes, while 3 keeps its 100. The unknown code 9 opens
    // an existing file as 2 does.
    const Case cases[] = {
        {"create new, missing", 0, false, true, 64},   {"create new, existing", 0, true, false, 0},
        {"create always, missing", 1, false, true, 64}, {"create always, existing", 1, true, true, 64},
        {"open existing, missing", 2, false, false, 0}, {"open existing, existing", 2, true, true, 100},
        {"open always, missing", 3, false, true, 64},   {"open always, existing", 3, true, true, 100},
        {"truncate, missing", 4, false, false, 0},      {"truncate, existing", 4, true, true, 64},
        {"unknown code, existing", 9, true, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that a file made by one case is not found existing by the
        // next.
        TempDir folder;
        const std::string path = folder.File("data.bin");
        if (c.exists)
            WriteBytes(path, Hundred());
        TMemMapStream stream(path);
        stream.SetDisposition(c.disposition);
        if (!c.opens) {
            EXPECT_EQ(MessageOf<EMemoryMappedFile>([&] { stream.SetActive(true); }), "Could not open file " + path);
            continue;
        }
        stream.SetActive(true);
        EXPECT_EQ(stream.MapSize(), c.mapSize);
        // Byte 0 of Hundred is 1, so a 0 here proves that the old contents went and that the grown
        // file starts zeroed.
        EXPECT_EQ(stream.Memory()[0], c.mapSize == 100 ? Hundred()[0] : 0);
        EXPECT_EQ(std::filesystem::file_size(path), c.mapSize);
    }
}

// Emptying a file under another stream's view would take its pages away.
TEST_F(MapStreamTest, DispositionDoesNotEmptyAFileMappedElsewhere)
{
    auto reader = Open(true);
    // These are the two codes that empty an existing file. Both are refused while the reader has
    // it mapped, and neither the file nor the reader's view may change.
    for (const std::uint8_t disposition : {1, 4}) {
        SCOPED_TRACE(int{disposition});
        TMemMapStream stream(FPath);
        stream.SetDisposition(disposition);
        EXPECT_EQ(MessageOf<EMemoryMappedFile>([&] { stream.SetActive(true); }), "Could not open file " + FPath);
        EXPECT_FALSE(stream.Active());
        EXPECT_EQ(ReadBytes(FPath), Hundred());
        EXPECT_EQ(reader->Memory()[99], Hundred()[99]);
    }
}

TEST_F(MapStreamTest, SizeRequestCutsAFileThatNoOtherStreamMaps)
{
    TMemMapStream stream(FPath);
    stream.OpenMap(40);
    // No other stream has the file mapped, so the request is carried out on the file itself: 100
    // bytes become 40, and they stay 40 after the map is closed.
    EXPECT_FALSE(stream.MapExisted());
    EXPECT_EQ(stream.MapSize(), 40u);
    stream.CloseMap();
    EXPECT_EQ(std::filesystem::file_size(FPath), 40u);
}

TEST_F(MapStreamTest, SizeRequestOnAMapOpenElsewhereWarnsAndKeepsTheFile)
{
    auto reader = Open(true);
    std::vector<std::pair<std::string, std::string>> warnings;
    TMemMapStream stream(FPath);
    stream.SetOnResizeWarning([&](const std::string& text, const std::string& caption) {
        warnings.emplace_back(text, caption);
    });
    // The reader's view covers 100 bytes, and a cut to 40 would take bytes from under it. The
    // request is dropped, the whole file is mapped and the callback is told once.
    stream.OpenMap(40);
    EXPECT_TRUE(stream.MapExisted());
    EXPECT_EQ(stream.MapSize(), 100u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].first, "Memory map data.bin is open in another process - cannot resize");
    EXPECT_EQ(warnings[0].second, "Warning: attempt to resize open memory map");
    stream.CloseMap();
    EXPECT_EQ(std::filesystem::file_size(FPath), 100u);
    EXPECT_EQ(reader->Memory()[99], Hundred()[99]);

    stream.SetWarnOnResize(false);
    // With the warning off, the same request goes by silently: the count stays at 1.
    stream.OpenMap(40);
    EXPECT_EQ(warnings.size(), 1u);
}

// Another stream that claimed the file (its exclusive record lock) may still
// be cutting it to the size it asked for; a new opener must wait for it before
// it learns the size, or it maps bytes that are no longer in the file.
TEST_F(MapStreamTest, OpenerWaitsForTheStreamSizingTheFile)
{
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        // The previous pass cut the file to 40 bytes, so it has to be written anew.
        WriteBytes(FPath, Hundred());
        const int sizer = ::open(FPath.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(sizer, 0);
        // l_start and l_len stay 0, which with SEEK_SET means the whole file. An F_OFD lock
        // belongs to the open file description, not to the process, so it also holds off a stream
        // in this same process; a classic F_SETLK lock would not.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(sizer, F_OFD_SETLK, &lock), 0);

        // Atomic because this thread reads it while the opener runs. The two plain variables below
        // are read after the join.
        std::atomic<bool> opened{false};
        std::uint32_t mapSize = 0;
        std::uint8_t lastByte = 0;
        std::thread opener([&] {
            TMemMapStream stream(FPath);
            stream.SetReadOnly(readOnly);
            stream.SetActive(true);
            opened = true;
            mapSize = stream.MapSize();
            lastByte = stream.Memory()[mapSize - 1];
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_FALSE(opened) << "opened while the file was being sized";
        // The cut comes before the unlock, so an opener that waited learns 40. One that took the
        // size too early would report 100.
        ASSERT_EQ(::ftruncate(sizer, 40), 0);
        lock.l_type = F_UNLCK;
        ::fcntl(sizer, F_OFD_SETLK, &lock);
        opener.join();
        ::close(sizer);
        EXPECT_EQ(mapSize, 40u);
        EXPECT_EQ(lastByte, Hundred()[39]);
    }
}

// Write takes the lock itself when its caller has not, and gives it back afterwards, which is why
// waiter ends unlocked. When the caller holds it already, Write leaves it held.
TEST_F(MapStreamTest, WritersSerialiseOnTheLock)
{
    auto reader = Open(true);
    EXPECT_FALSE(reader->Lock());

    auto holder = Open(false);
    auto waiter = Open(false);
    ASSERT_TRUE(holder->Lock());
    const char byte = 'w';
    holder->Write(&byte, 1);
    EXPECT_TRUE(holder->Locked()) << "a lock taken by the caller outlives a write";

    std::atomic<bool> written{false};
    // Between here and the join only this thread may touch waiter.
    std::thread other([&] {
        waiter->Seek(1, 0);
        waiter->Write(&byte, 1);
        written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(written) << "a writer went past a held lock";
    holder->Unlock();
    other.join();
    EXPECT_TRUE(written);
    EXPECT_FALSE(waiter->Locked());

    ASSERT_TRUE(holder->Lock());
    EXPECT_TRUE(holder->Flush());
    EXPECT_FALSE(holder->Locked()) << "a flush ends with the lock released";
}

TEST(MapStreamOpening, FilesOfFourGibibytesAreRefused)
{
    TempDir folder;
    const std::string path = folder.File("huge.bin");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // The file is a hole of 2^32 bytes that takes up almost no disk. That is one more than 32 bits
    // can hold: cut down to them, the size would read as 0.
    const bool sparse = ::ftruncate(fd, std::int64_t{1} << 32) == 0;
    ::close(fd);
    if (!sparse)
        GTEST_SKIP() << "no room for a sparse 4 GiB file here";
    TMemMapStream stream(path);
    stream.SetReadOnly(true);
    EXPECT_EQ(MessageOf<EMemoryMappedFile>([&] { stream.SetActive(true); }),
              "File " + path + " is too large to map: 4 GiB or more");
    EXPECT_FALSE(stream.Active());
    EXPECT_TRUE(stream.StateValid());
}

TEST(MapStreamShared, NamelessStreamsShareOnePageOfMemory)
{
    const auto page = static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE));
    {
        TMemMapStream first("");
        TMemMapStream second("");
        EXPECT_EQ(first.MapName(), "Map");
        // The order matters: the stream activated first creates the memory, and the second finds
        // it there, which MapExisted reports.
        first.SetActive(true);
        second.SetActive(true);
        EXPECT_EQ(first.MapSize(), page);
        EXPECT_EQ(second.MapSize(), page);
        EXPECT_TRUE(second.MapExisted());
        const char text[] = "between streams";
        // sizeof counts the terminating zero as well, 16 bytes in all, so the other stream can
        // read the text as a C string.
        first.Write(text, sizeof text);
        EXPECT_STREQ(reinterpret_cast<const char*>(second.Memory()), text);
    }
    // The last stream to close removed the memory: a new one starts zeroed.
    TMemMapStream later("");
    later.SetActive(true);
    EXPECT_FALSE(later.MapExisted());
    EXPECT_EQ(later.Memory()[0], 0);
}
