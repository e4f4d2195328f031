// SPDX-License-Identifier: GPL-3.0-or-later
// The line file read through a window: the same bytes as in memory whatever
// the window, a file cut short while open, and files that are not regular.
#include "FixtureBytes.h"
#include "ZelCartography.h"

#include <gtest/gtest.h>

#include <QFile>

#include <numeric>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorin;

namespace {

// The steps of 7 alone would repeat after 256 bytes; adding i / 251 breaks that, so byte 0 is 0
// and byte 256 is 1. Data taken from a wrong offset is thus likely to differ.
std::vector<std::uint8_t> Counting(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(i * 7 + i / 251);
    return bytes;
}

// Reads, seeks forward and back and reads again in steps that straddle any
// window edge, recording every byte delivered.
std::vector<std::uint8_t> Walk(TLineDataStream& stream)
{
    std::vector<std::uint8_t> seen;
    // Holds a read of nothing and one of 1000 bytes, the size of the buffer below, which must not
    // be smaller than the largest step.
    const std::int64_t steps[] = {1, 4, 13, 0, 64, 3, 1000};
    const std::int64_t seeks[] = {5, -9, 0, 17, -2, 100, -1000};
    // The round limit is needed: the seek back by 1000 follows the largest read, so on 5000 bytes
    // the walk keeps returning from the end and would not run out by itself.
    for (int round = 0; stream.Remaining() > 0 && round < 200; ++round) {
        std::uint8_t buffer[1000];
        const std::int64_t step = steps[round % 7];
        const std::int64_t got = stream.Read(buffer, step);
        // A read may fall short of its step only at the end of the data: if fewer bytes came,
        // nothing may remain.
        EXPECT_EQ(got, std::min<std::int64_t>(step, got + stream.Remaining()));
        seen.insert(seen.end(), buffer, buffer + got);
        stream.Seek(seeks[round % 7]);
        // Recording the position as well exposes a wrong seek even when the bytes read next happen
        // to agree.
        seen.push_back(std::uint8_t(stream.Position() & 0xFF));
    }
    return seen;
}

TEST(LineDataStream, AnyWindowDeliversWhatMemoryDelivers)
{
    FixtureFolder folder;
    const std::vector<std::uint8_t> bytes = Counting(5000);
    const std::string path = folder.Write("counting.dat", bytes);
    TLineDataStream memory(bytes);
    const std::vector<std::uint8_t> expected = Walk(memory);
    // Windows from a single byte up to more than one read needs; 4999 leaves one byte over and
    // 5000 fits the file exactly.
    for (std::size_t window : {std::size_t(1), std::size_t(2), std::size_t(7), std::size_t(64), std::size_t(4999),
                               std::size_t(5000), TLineDataStream::DefaultWindow}) {
        SCOPED_TRACE(testing::Message() << "window " << window);
        TLineDataStream file = TLineDataStream::OpenFile(path, window);
        EXPECT_EQ(file.Size(), 5000);
        EXPECT_EQ(Walk(file), expected);
        // The walk leaves the stream at some place of its own, so it goes back to the start before
        // the seek to 10.
        file.Rewind();
        file.Seek(10);
        EXPECT_EQ(file.Bytes(), bytes); // read whole, position kept
        EXPECT_EQ(file.Position(), 10);
    }
}

// Shoreline files larger than the window: the polygons straddle its edges.
TEST(LineDataStream, LargeShorelineFileLoadsAsFromMemory)
{
    FixtureBytes shore;
    // A polygon takes 44 + 997 * 8 = 8020 bytes.
    const std::int32_t points = 997; // an odd count, so polygons drift across the window edges
    for (std::int32_t id = 0; shore.Size() < 3 * TLineDataStream::DefaultWindow; ++id) {
        // Level 1 and version 9 make the word 0x0901, and the fields add up to a 44-byte header:
        // 12 bytes, 20 zeros, 4 and 8 more.
        shore.I32(id).I32(points).U32(1 | 9 << 8).Zeros(20).U32(0).Zeros(8);
        // The polygon's number goes into the longitudes, so points of neighbouring polygons cannot
        // be mistaken for each other.
        for (std::int32_t i = 0; i < points; ++i)
            shore.I32(id * 1000 + i).I32(-i * 1000);
    }
    FixtureFolder folder;
    TCartogList fromFile;
    fromFile.LoadFromFile(folder.Write("shore.b", shore.Bytes()));
    TCartogList fromMemory;
    TLineDataStream stream = shore.Stream();
    fromMemory.LoadGshhs(stream);
    ASSERT_EQ(fromFile.FileFormat, lfGshhs);
    // Two empty or early-ended lists would also be equal, so the reference must first prove to be
    // long.
    ASSERT_GT(fromMemory.Count(), 70);
    ASSERT_EQ(fromFile.Count(), fromMemory.Count());
    for (int s = 0; s < fromFile.Count(); ++s) {
        const TLineSegment& a = *fromFile.Items(s);
        const TLineSegment& b = *fromMemory.Items(s);
        // Must hold before the points are compared, as the loop runs to a.PointCount and indexes
        // both segments.
        ASSERT_EQ(a.PointCount, b.PointCount) << s;
        for (std::int32_t i = 0; i < a.PointCount; ++i) {
            ASSERT_EQ(a.Points[i].Lon, b.Points[i].Lon) << s << " " << i;
            ASSERT_EQ(a.Points[i].Lat, b.Points[i].Lat) << s << " " << i;
        }
    }
}

TEST(LineDataStream, FileCutShortWhileOpenEndsWhereItsDataEnds)
{
    FixtureFolder folder;
    const std::string path = folder.Write("cut.dat", Counting(300));
    TLineDataStream stream = TLineDataStream::OpenFile(path, 16);
    ASSERT_EQ(stream.Size(), 300);
    std::uint8_t buffer[300];
    ASSERT_EQ(stream.Read(buffer, 10), 10);
    // Shortens the file by its path while the stream still has it open and believes in 300 bytes.
    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    // Ten bytes were taken before the cut, so 100 - 10 = 90 are left. The short read also corrects
    // the size the stream reports.
    EXPECT_EQ(stream.Read(buffer, 300), 90);
    EXPECT_EQ(stream.Size(), 100);
    EXPECT_EQ(stream.Remaining(), 0);
    EXPECT_EQ(stream.Read(buffer, 1), 0);
}

// None of these may block or be read: the load leaves the list empty and no
// file name.
TEST(LineDataStream, OnlyRegularFilesAreRead)
{
    FixtureFolder folder;
    const std::string fifo = folder.Path("pipe.dat");
    // Opening a FIFO for reading normally waits for a writer; none ever comes here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = folder.Path("s.dat");
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path must fit the fixed array with room for its closing zero, which the zeroed address
    // supplies.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // Binding creates the socket's entry in the folder; nothing needs to listen on it.
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Written for its parent: this creates the folder "sub", which is itself one of the cases.
    folder.Write("sub/x.dat", std::string("x"));
    // The device /dev/zero has no end, so reading it through to the end would never finish.
    const struct {
        const char* name;
        std::string path;
    } cases[] = {{"a FIFO without a writer", fifo}, {"a socket", socketPath}, {"a folder", folder.Path("sub")},
                 {"a character device", "/dev/zero"}, {"a missing file", folder.Path("none.dat")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the stream directly reports the refusal by an exception, while LoadFromFile
        // below must absorb the same refusal and leave the list empty.
        EXPECT_THROW(TLineDataStream::OpenFile(c.path), std::runtime_error);
        TCartogList list;
        list.LoadFromFile(c.path);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.FileName, "");
    }
    ::close(socketFd);
}

} // namespace
