// SPDX-License-Identifier: GPL-3.0-or-later
#include "BZ2Markers.h"
#include "BZ2files.h"
#include "BZip2.h"
#include "FileBytes.h"
#include "FileStream.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorin;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Letters from a small alphabet: compresses about two to one, so the sizes
// below give several 100k blocks at level 1.
Bytes SampleData(std::size_t size, std::uint32_t seed)
{
    Bytes bytes(size);
    std::uint32_t state = seed;
    // The state wraps modulo 2^32, and the low bits of such a generator repeat after a few steps,
    // so the letter is taken from the top byte. The same seed always gives the same bytes.
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>('a' + (state >> 24) % 16);
    }
    return bytes;
}

std::string Quoted(const std::string& path)
{
    // Single quotes keep the shell from splitting or expanding the path; the path itself must hold
    // no single quote.
    return "'" + path + "'";
}

bool HaveTool(const std::string& tool)
{
    // The shell's exit status is the answer: zero means that the tool was found on the PATH.
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Compresses data with a real tool, e.g. "bzip2 -1" or "pbzip2 -b1 -p2".
Bytes Compressed(const TempDir& dir, const Bytes& data, const std::string& tool)
{
    // Both names are fixed, so each call removes its files before the next one reuses them.
    const std::string plain = dir.File("plain.tmp");
    const std::string packed = dir.File("packed.tmp");
    WriteBytes(plain, data);
    // The tool's text stays unquoted so that its options split into words. With -c the result goes
    // to standard output, so the tool neither renames nor deletes the plain file.
    const std::string command = tool + " -c " + Quoted(plain) + " > " + Quoted(packed);
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
    Bytes result = ReadBytes(packed);
    fs::remove(plain);
    fs::remove(packed);
    return result;
}

Bytes Joined(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Bytes Cut(Bytes bytes, std::size_t size)
{
    // The size must not exceed the length, since resize would then append zeros instead of
    // cutting.
    bytes.resize(size);
    return bytes;
}

// Stream headers: "BZh", the level, then the first block's magic number.
int StreamCount(const Bytes& packed)
{
    // Built from iterators, the string keeps zero bytes, so the search covers the whole file. A
    // stream's first block starts on a byte boundary right after the level, which is why a text
    // search finds it; a stream without blocks is not counted.
    const std::string text(packed.begin(), packed.end());
    int count = 0;
    for (char level = '1'; level <= '9'; ++level) {
        const std::string header = std::string("BZh") + level + "1AY&SY";
        for (auto at = text.find(header); at != std::string::npos; at = text.find(header, at + 1))
            ++count;
    }
    return count;
}

std::vector<TBZ2Marker> Markers(const Bytes& packed)
{
    std::vector<TBZ2Marker> markers;
    ScanMarkers(packed.data(), packed.size(), 0, packed.size(), 0, markers);
    return markers;
}

Bytes FlipBit(Bytes bytes, std::uint64_t bit)
{
    // Bit 0 is the most significant bit of byte 0, the order in which bzip2 packs its bits. Bit
    // 102, for example, is in byte 12 under the mask 0x02. The bit must lie within the data.
    bytes[std::size_t(bit / 8)] ^= std::uint8_t(0x80u >> (bit % 8));
    return bytes;
}

// The stored checksum that follows the marker.
std::uint64_t ChecksumBit(const TBZ2Marker& marker)
{
    // After a block's marker this is the block's own checksum, after the end marker the combined
    // one of the stream. Adding a few bits to the result therefore hits the stored checksum and
    // leaves the marker intact.
    return marker.Bit + kMagicBits;
}

// A block's checksum: CRC-32 taken most significant bit first.
class TBlockCrc {
public:
    TBlockCrc()
    {
        // Each entry is the effect of one byte value after its eight shifts, so Add needs one
        // lookup per byte instead of eight steps.
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            FTable[i] = c;
        }
    }
    void Add(std::uint8_t byte) { FState = (FState << 8) ^ FTable[(FState >> 24) ^ byte]; }
    // The final inversion is applied to a copy, so the state stays usable and more bytes can be
    // added afterwards.
    std::uint32_t Value() const { return ~FState; }

private:
    std::uint32_t FTable[256];
    // The checksum starts from all ones, as bzip2's does.
    std::uint32_t FState = 0xFFFFFFFFu;
};

// 800000 bytes that bzip2 -9 packs into one block whose header holds the
// block marker's bit pattern 22 bits into the checksum (bit 102 of the file):
// the checksum ends in 0011000101, the rotation that starts the data ranks
// 706866th (its first byte, 0x80, occurs nowhere else, so the rank is the
// count of smaller bytes), and the sixteen-byte ranges in use are 0, 3, 4,
// 6, 8, 9 and 12. No byte repeats four times in a row, so the block sorting
// sees the data as it is.
Bytes DataWithAFalseMarker()
{
    // The second number is the rank that the imitated marker needs: exactly this many bytes must
    // be smaller than the first byte.
    constexpr std::size_t size = 800000, smaller = 706866;
    // Each base opens one sixteen-byte range. Those in low lie below 0x80 and those in high above
    // it; 0x81 stands in for 0x80 so that the first byte stays unique.
    const std::uint8_t low[] = {0x00, 0x30, 0x40, 0x60}, high[] = {0x81, 0x90, 0xC0};
    Bytes bytes(size);
    bytes[0] = 0x80;
    std::uint32_t state = 99;
    const auto pick = [&](std::size_t i, const std::uint8_t* bases, std::size_t count) {
        for (;;) {
            state = state * 1664525u + 1013904223u;
            const std::uint8_t base = bases[(state >> 16) % count];
            // From 0x81 only 15 values are allowed, up to 0x8F. A sixteenth would be 0x90, which
            // belongs to the next range.
            const std::uint8_t byte = std::uint8_t(base + (state >> 24) % (base == 0x81 ? 15 : 16));
            // A byte equal to the three before it is drawn again, because bzip2 shortens runs of
            // four before it sorts, and that would change the ranks.
            if (i < 3 || byte != bytes[i - 1] || byte != bytes[i - 2] || byte != bytes[i - 3])
                return byte;
        }
    };
    // Positions 1 to 93133 get high bytes and the remaining 706866 low ones, so the first byte
    // ends up at zero-based rank 706866.
    for (std::size_t i = 1; i < size; ++i)
        bytes[i] = i < size - smaller ? pick(i, high, 3) : pick(i, low, 4);
    TBlockCrc head;
    // The checksum of everything but the last two bytes is computed once; each attempt below
    // copies it and adds only two bytes.
    for (std::size_t i = 0; i + 2 < size; ++i)
        head.Add(bytes[i]);
    // Roughly one attempt in 1024 gives the ten wanted bits. The generator's state runs on between
    // attempts, so they differ, and both bytes come from the low ranges, so the count of smaller
    // bytes does not change.
    for (;;) {
        TBlockCrc crc = head;
        bytes[size - 2] = pick(size - 2, low, 4);
        bytes[size - 1] = pick(size - 1, low, 4);
        crc.Add(bytes[size - 2]);
        crc.Add(bytes[size - 1]);
        // 0x0C5 is 0011000101 in ten bits, the first ten bits of the block marker. The header
        // fields after the checksum supply the rest of the pattern.
        if ((crc.Value() & 0x3FF) == 0x0C5)
            return bytes;
    }
}

bool IsPrefix(const Bytes& part, const Bytes& whole)
{
    // The sizes are compared first because std::equal would otherwise read past the end of the
    // shorter whole. An empty part counts as a prefix, so callers that expect output check its
    // size as well.
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// The time lies in the past and has a fraction of a second, so both a fresh timestamp and one cut
// to whole seconds are noticed.
const timespec kInputTime{1600000000, 123456789};

void SetModificationTime(const std::string& path, timespec time)
{
    // The first entry is the access time, which is left as it is; the second is the modification
    // time.
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec ModificationTime(const std::string& path)
{
    // Zeroed first, so that a failed stat yields time 0, which cannot match the input's time.
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

std::string CompressionError(const std::function<void()>& statement)
{
    // Only this exception type is turned into text. Others pass through and fail the test, and a
    // statement that throws nothing gives a text that no expected message equals.
    try {
        statement();
    } catch (const EBZCompressionError& error) {
        return error.what();
    }
    return "<no EBZCompressionError>";
}

class BZ2Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running, so no test starts without its
        // tools.
        if (!HaveTool("bzip2") || !HaveTool("pbzip2"))
            GTEST_SKIP() << "bzip2 and pbzip2 make the fixtures";
    }

    // Writes the compressed file as product.bz2 and returns its path.
    std::string Input(const Bytes& packed, const std::string& name = "product.bz2")
    {
        const std::string path = FDir.File(name);
        WriteBytes(path, packed);
        // The time is set after the writing, which would otherwise replace it with the current
        // time.
        SetModificationTime(path, kInputTime);
        return path;
    }

    // GoogleTest builds a new fixture for every test, so tests do not see each other's files.
    // Cases looping inside one test do share the folder and must remove their output.
    TempDir FDir;
};

// The routes under test: the parallel one also without threads of its own,
// as the fuzzer runs it.
enum class TRouteCase { Sequential, Parallel, ParallelOnCallingThread };

// Every case runs through every route, which must agree.
class BZ2FileTest : public BZ2Fixture, public ::testing::WithParamInterface<TRouteCase> {
protected:
    TBZ2Options Options() const
    {
        TBZ2Options options;
        // Both parallel cases take the same route; they differ only in OnCallingThread below.
        options.Route = GetParam() == TRouteCase::Sequential ? TBZ2Route::Sequential : TBZ2Route::Parallel;
        options.OnCallingThread = GetParam() == TRouteCase::ParallelOnCallingThread;
        return options;
    }
    bool Decompress(const std::string& input) const { return DecompressBZ2File(input, Options()); }
};

using BZ2StreamTest = BZ2Fixture;

} // namespace

INSTANTIATE_TEST_SUITE_P(Routes, BZ2FileTest,
                         ::testing::Values(TRouteCase::Sequential, TRouteCase::Parallel,
                                           TRouteCase::ParallelOnCallingThread),
                         [](const auto& info) {
                             // The returned text becomes the end of the test's name, so it must be
                             // unique and made of letters, digits or underscores.
                             switch (info.param) {
                             case TRouteCase::Sequential:
                                 return "Sequential";
                             case TRouteCase::Parallel:
                                 return "Parallel";
                             default:
                                 return "ParallelOnCallingThread";
                             }
                         });

TEST_P(BZ2FileTest, ValidFilesDecompressWithTheInputsTime)
{
    struct Case {
        const char* name;
        std::function<Bytes(const Bytes&)> pack;
        std::size_t size;
        // The number of streams that the tool must have produced, checked before the
        // decompression.
        int streams;
        const Bytes* data = nullptr; // else SampleData of the size
        std::uint64_t falseMarker = 0; // a bit where the data imitates a block marker
    };
    const Bytes imitating = DataWithAFalseMarker();
    const Case cases[] = {
        {"one stream", [&](const Bytes& d) { return Compressed(FDir, d, "bzip2 -9"); }, 50000, 1},
        {"a block marker's pattern inside a block", [&](const Bytes& d) { return Compressed(FDir, d, "bzip2 -9"); },
         0, 1, &imitating, 102},
        {"many blocks", [&](const Bytes& d) { return Compressed(FDir, d, "bzip2 -1"); }, 2000000, 1},
        {"many pbzip2 streams", [&](const Bytes& d) { return Compressed(FDir, d, "pbzip2 -b1 -p2"); }, 2000000, 20},
        {"several blocks", [&](const Bytes& d) { return Compressed(FDir, d, "bzip2 -1"); }, 350000, 1},
        {"pbzip2 streams", [&](const Bytes& d) { return Compressed(FDir, d, "pbzip2 -b1 -p2"); }, 350000, 4},
        {"two bzip2 streams joined",
         [&](const Bytes& d) {
             // Each part is compressed on its own, so the second stream starts right behind the
             // end of the first.
             const Bytes head(d.begin(), d.begin() + 20000), tail(d.begin() + 20000, d.end());
             return Joined(Compressed(FDir, head, "bzip2 -1"), Compressed(FDir, tail, "bzip2 -1"));
         },
         90000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // When the case brings its own data, its size of 0 is not used.
        const Bytes data = c.data ? *c.data : SampleData(c.size, 7);
        const Bytes packed = c.pack(data);
        // This confirms that the fixture has the intended shape. With pieces of 100000 bytes,
        // pbzip2 turns 350000 bytes into 4 streams and 2000000 into 20.
        ASSERT_EQ(StreamCount(packed), c.streams);
        // Without this check the case could pass although the packed file holds no imitation at
        // all, for instance if the tool laid out its block differently.
        if (c.falseMarker != 0) {
            const auto markers = Markers(packed);
            ASSERT_TRUE(std::any_of(markers.begin(), markers.end(),
                                    [&](const TBZ2Marker& m) { return m.Bit == c.falseMarker && !m.End; }));
        }
        const std::string input = Input(packed);

        EXPECT_TRUE(Decompress(input));
        const std::string output = FDir.File("product");
        EXPECT_EQ(ReadBytes(output), data);
        const timespec time = ModificationTime(output);
        EXPECT_EQ(time.tv_sec, kInputTime.tv_sec);
        EXPECT_EQ(time.tv_nsec, kInputTime.tv_nsec);
        // The input must survive a successful run unchanged, unlike with the bzip2 tool's default.
        EXPECT_EQ(ReadBytes(input), packed);
        // Removed so that the next case cannot pass on this one's output.
        fs::remove(output);
    }
}

TEST_P(BZ2FileTest, EmptyDataGivesAnEmptyOutputAndFalse)
{
    // The first case is a complete stream without any block, the second a file of zero bytes. Both
    // are accepted without an error.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty content", Compressed(FDir, {}, "bzip2")},
        {"empty file", {}},
    };
    for (const auto& [name, packed] : cases) {
        SCOPED_TRACE(name);
        const std::string output = FDir.File("product");
        // False says only that no data came out. Unlike for a missing input, the output file is
        // created all the same.
        EXPECT_FALSE(Decompress(Input(packed)));
        ASSERT_TRUE(fs::exists(output));
        EXPECT_EQ(fs::file_size(output), 0u);
        fs::remove(output);
    }
}

TEST_P(BZ2FileTest, BadDataRaisesAndKeepsThePartialOutput)
{
    const Bytes data = SampleData(350000, 11);
    const Bytes blocks = Compressed(FDir, data, "bzip2 -1");
    Bytes corrupted = blocks;
    // Eight bytes in the middle are changed; XOR with a nonzero value guarantees that every one of
    // them differs.
    for (std::size_t i = corrupted.size() / 2; i < corrupted.size() / 2 + 8; ++i)
        corrupted[i] ^= 0x55;
    // 65536 bytes are exactly two pieces of 32768, so all of this stream's output can be on disk
    // before what follows it is examined.
    const Bytes head(data.begin(), data.begin() + 65536);
    const Bytes headPacked = Compressed(FDir, head, "bzip2");
    const Bytes twoStreams = Joined(headPacked, blocks);
    const Bytes text{'H', 'D', 'F', ' ', 'n', 'o', 't', ' ', 'b', 'z', 'i', 'p', '2'};
    const auto markers = Markers(blocks);
    // The cases below need a second block's marker and a separate end marker; at level 1 the
    // 350000 bytes fill four blocks.
    ASSERT_GE(markers.size(), 3u);
    ASSERT_TRUE(markers.back().End);
    Bytes badLevel = blocks;
    // Byte 3 is the level digit. With 'X' there the text "BZh" is still right, but the header is
    // not.
    badLevel[3] = 'X';

    struct Case {
        const char* name;
        Bytes packed;
        const char* error;
        // A reference, so the data it is bound to must be declared before the table and outlive
        // it.
        const Bytes& expected; // the output is a prefix of it
        std::size_t minimumOutput;
    };
    const Bytes headThenData = Joined(head, data);
    // The messages tell the failures apart: -5 for an input that does not begin as bzip2, -4 for
    // damaged content, -7 for an input that ends too early, -1 for bytes after a complete stream
    // that start no other. The minimum sizes leave room for pieces not yet written: 262144 is
    // eight pieces of 32768, below the nearly 300000 bytes held by the three whole blocks before
    // the last cut.
    const Case cases[] = {
        {"not bzip2", text, "error -5", data, 0},
        {"corrupted", corrupted, "error -4", data, 0},
        // The complete blocks before the cut come out first.
        {"cut short", Cut(blocks, blocks.size() * 6 / 10), "error -7", data, 100000},
        {"cut short in the second stream", Cut(twoStreams, headPacked.size() + blocks.size() / 2), "error -7",
         headThenData, 65536},
        {"cut inside the end marker", Cut(headPacked, headPacked.size() - 3), "error -7", head, 0},
        // The garbage is met after the two full pieces have been written.
        {"trailing garbage", Joined(headPacked, text), "error -1", head, 65536},
        {"trailing zeros", Joined(headPacked, Bytes(100, 0)), "error -1", head, 65536},
        // A refill that waits for one byte less would drop it unseen.
        {"one stray byte", Joined(headPacked, {'X'}), "error -1", head, 65536},
        {"the first byte of a stream after the end", Joined(headPacked, {'B'}), "error -7", head, 65536},
        {"a second stream with no block size", Joined(headPacked, badLevel), "error -1", head, 65536},
        {"wrong checksum of a later block", FlipBit(blocks, ChecksumBit(markers[1]) + 3), "error -4", data, 65536},
        {"wrong combined checksum", FlipBit(blocks, ChecksumBit(markers.back()) + 3), "error -4", data,
         data.size() - 32768},
        {"cut short in the last block", Cut(blocks, blocks.size() - 20), "error -7", data, 262144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = Input(c.packed);
        const std::string output = FDir.File("product");
        EXPECT_EQ(CompressionError([&] { Decompress(input); }), c.error);
        // The output outlives the exception, so a caller can still use what was recovered.
        ASSERT_TRUE(fs::exists(output));
        const Bytes written = ReadBytes(output);
        EXPECT_TRUE(IsPrefix(written, c.expected));
        // The prefix check alone would accept an empty file; this one requires that the good data
        // before the damage was written.
        EXPECT_GE(written.size(), c.minimumOutput);
        EXPECT_EQ(ReadBytes(input), c.packed);
        fs::remove(output);
    }
}

// Told of trailing bytes, a decompression leaves them aside as the bzip2
// tool does: the streams before them come out whole, and the caller learns
// where the garbage began. Bytes that begin a stream and end too early stay
// an error.
TEST_P(BZ2FileTest, TrailingBytesAreLeftAsideWhenTheCallerWantsToBeTold)
{
    const Bytes data = SampleData(350000, 11);
    const Bytes blocks = Compressed(FDir, data, "bzip2 -1");
    const Bytes head(data.begin(), data.begin() + 65536);
    const Bytes headPacked = Compressed(FDir, head, "bzip2");
    const Bytes twoStreams = Joined(headPacked, blocks);
    const Bytes text{'H', 'D', 'F', ' ', 'n', 'o', 't', ' ', 'b', 'z', 'i', 'p', '2'};
    Bytes badLevel = blocks;
    badLevel[3] = 'X';
    struct Case {
        const char* name;
        Bytes packed;
        Bytes expected;
        // The offset counts bytes of the compressed file and is the end of the last complete
        // stream. For "BZhX" that is the position of the 'B', not of the wrong fourth byte.
        std::uint64_t garbageAt; // 0: no trailing bytes
        const char* error = "";
    };
    const Bytes headThenData = Joined(head, data);
    // A lone 'X' cannot start a stream and is left aside, while a lone 'B' can, so it counts as a
    // stream cut short and still raises an error.
    const Case cases[] = {
        {"trailing garbage", Joined(headPacked, text), head, headPacked.size()},
        {"trailing zeros", Joined(headPacked, Bytes(100, 0)), head, headPacked.size()},
        {"one stray byte", Joined(headPacked, {'X'}), head, headPacked.size()},
        {"a second stream with no block size", Joined(headPacked, badLevel), head, headPacked.size()},
        {"garbage after two streams", Joined(twoStreams, text), headThenData, twoStreams.size()},
        {"none", twoStreams, headThenData, 0},
        {"the first byte of a stream after the end", Joined(headPacked, {'B'}), head, 0, "error -7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = Input(c.packed);
        TBZ2Options options = Options();
        // A list rather than a single value, so that a second report would be noticed.
        std::vector<std::uint64_t> told;
        options.OnTrailingBytes = [&](std::uint64_t offset) { told.push_back(offset); };
        if (*c.error) {
            EXPECT_EQ(CompressionError([&] { DecompressBZ2File(input, options); }), c.error);
            // An input that ends in an error must not also be reported as having trailing bytes.
            EXPECT_TRUE(told.empty());
            continue;
        }
        EXPECT_TRUE(DecompressBZ2File(input, options));
        EXPECT_EQ(ReadBytes(FDir.File("product")), c.expected);
        // Exactly one report is expected when there is garbage, and none otherwise.
        EXPECT_EQ(told, c.garbageAt ? std::vector<std::uint64_t>{c.garbageAt} : std::vector<std::uint64_t>{});
        fs::remove(FDir.File("product"));
    }
}

// The output's head and size are judged before they reach the output: a
// refused head leaves it empty, and the limit is never passed.
TEST_P(BZ2FileTest, OutputLimitsStopTheDecompressionBeforeTheyArePassed)
{
    const Bytes data = SampleData(350000, 19);
    const Bytes packed = Compressed(FDir, data, "bzip2 -1");
    const Bytes tiny = Compressed(FDir, {'a', 'b', 'c'}, "bzip2");
    constexpr std::size_t HeadSize = 30;
    const std::string wanted(data.begin(), data.begin() + HeadSize);
    struct Case {
        const char* name;
        // Being a reference, it can be compared by address further down to recognise the tiny
        // input.
        const Bytes& packed;
        // Zero means no limit: the accepted head below comes with 0 and all 350000 bytes are
        // expected.
        std::uint64_t maxOutput;
        bool headAccepted;
        const char* refusal; // "" when the decompression runs to its end
    };
    // The limit itself is still allowed: 350000 bytes pass with a limit of 350000. The tiny input
    // yields 3 bytes, fewer than the 30 of a head, so CheckHead is not called and cannot refuse
    // it.
    const Case cases[] = {
        {"a head refused", packed, 0, false, "head refused"},
        {"output past the limit", packed, 200000, true, "The decompressed data grows past 200000 bytes"},
        {"output exactly at the limit", packed, data.size(), true, ""},
        {"a head accepted", packed, 0, true, ""},
        {"output shorter than the head is not judged", tiny, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = Input(c.packed);
        TBZ2Options options = Options();
        options.MaxOutput = c.maxOutput;
        options.HeadSize = HeadSize;
        std::vector<std::string> heads;
        // An empty text accepts the head; anything else stops the decompression and becomes the
        // exception's message.
        options.CheckHead = [&](const std::uint8_t* head, std::size_t size) {
            heads.emplace_back(head, head + size);
            return c.headAccepted ? std::string() : std::string("head refused");
        };
        std::string refusal;
        try {
            DecompressBZ2File(input, options);
        } catch (const EDecompressionRefused& error) {
            refusal = error.what();
        }
        // Only the beginning is compared, so the message may go on after it. With an empty
        // expectation this holds for any message, which is why the next check is needed.
        EXPECT_EQ(refusal.substr(0, std::strlen(c.refusal)), c.refusal);
        EXPECT_EQ(refusal.empty(), *c.refusal == '\0') << refusal;
        const Bytes written = ReadBytes(FDir.File("product"));
        if (&c.packed == &tiny) {
            EXPECT_TRUE(heads.empty());
            EXPECT_EQ(written.size(), 3u);
        } else {
            // The head is judged once, with exactly the first 30 bytes, however the output is cut
            // into pieces.
            EXPECT_EQ(heads, std::vector<std::string>{wanted});
            EXPECT_TRUE(IsPrefix(written, data));
            // A refused head means 0 bytes and a complete run the full size. After a stop at the
            // limit the exact size is left open, so it is compared with itself and bounded by the
            // check below.
            EXPECT_EQ(written.size(), !c.headAccepted ? 0 : *c.refusal ? written.size() : data.size());
            if (c.maxOutput > 0) {
                EXPECT_LE(written.size(), c.maxOutput);
            }
        }
        fs::remove(FDir.File("product"));
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORIN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// The test for __has_feature is nested because a preprocessor that lacks it could not parse its
// use, even behind a defined() in the same condition.
#define QUORIN_SANITIZED 1
#endif
#endif

// The library's tables for a file compressed at level 9 take about 3.6 MB; in
// a child whose address space has no room left for them, the decompression
// must end with an out-of-memory error, not a report of damaged data, and the
// output must stay. The child is a fresh run of this test, so that no memory
// freed by earlier tests is at hand.
TEST_P(BZ2FileTest, NoMemoryForTheLibraryIsAnOutOfMemoryError)
{
#ifdef QUORIN_SANITIZED
    GTEST_SKIP() << "sanitizers reserve address space of their own";
#endif
    const std::string input = Input(Compressed(FDir, SampleData(50000, 17), "bzip2 -9"));
    // In the child: 0 for an out-of-memory error with the output in place.
    const auto decompressWithoutRoom = [this, &input] {
        // The first field of statm is the size of the whole address space in pages, the same
        // quantity that RLIMIT_AS limits.
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1)
            std::_Exit(4);
        std::fclose(statm);
        rlimit space{};
        ::getrlimit(RLIMIT_AS, &space);
        const rlimit unlimited = space;
        // One megabyte above the current size lets small allocations succeed but not the library's
        // tables. Only the soft limit is lowered, so it can be raised again.
        space.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (1 << 20);
        if (::setrlimit(RLIMIT_AS, &space) != 0)
            std::_Exit(4);
        // Exit codes: 3 stays if nothing was thrown, 1 is an error of the library, 2 any other
        // exception, 4 a failed preparation and 5 a missing output.
        int code = 3;
        try {
            Decompress(input);
        } catch (const std::bad_alloc&) {
            code = 0;
        } catch (const EBZip2Error&) {
            code = 1;
        } catch (...) {
            code = 2;
        }
        ::setrlimit(RLIMIT_AS, &unlimited);
        // The limit is lifted before this line because building the path and clearing the folder
        // need memory themselves.
        if (code == 0 && !fs::exists(FDir.File("product")))
            code = 5;
        std::error_code ignored;
        fs::remove_all(FDir.Path(), ignored); // _Exit skips the fixture's clean-up
        // Leaves at once, without running destructors or exit handlers in the child.
        std::_Exit(code);
    };
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style the child starts the program anew and runs this test from its beginning, so it
    // makes an input and a folder of its own. The flag is global and is therefore restored
    // afterwards.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(decompressWithoutRoom(), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_P(BZ2FileTest, NoRegularFileMeansFalseAndNothingCreated)
{
    // A folder with the right extension shows that the kind of the file counts, not just its name.
    fs::create_directory(FDir.File("folder.bz2"));
    EXPECT_FALSE(Decompress(FDir.File("missing.bz2")));
    EXPECT_FALSE(Decompress(FDir.File("folder.bz2")));
    EXPECT_FALSE(fs::exists(FDir.File("missing")));
    EXPECT_FALSE(fs::exists(FDir.File("folder")));
}

TEST_P(BZ2FileTest, OutputThatCannotBeCreatedLeavesTheInputAlone)
{
    const Bytes packed = Compressed(FDir, SampleData(1000, 3), "bzip2");
    const std::string input = Input(packed);
    // A folder already holds the output's name, so opening it for writing fails even for root.
    fs::create_directory(FDir.File("product"));
    EXPECT_THROW(Decompress(input), EFCreateError);
    EXPECT_EQ(ReadBytes(input), packed);
}

// Tests run as root, whom permissions do not stop: the decompression then
// runs in a child as the unprivileged user "nobody", for whom the folder
// and the input are opened to all (only writing to the folder is closed).
TEST_P(BZ2FileTest, OutputInAFolderWithoutWriteAccessIsNotCreated)
{
    const Bytes packed = Compressed(FDir, SampleData(1000, 3), "bzip2");
    const std::string input = Input(packed);
    const passwd* nobody = nullptr;
    // The lookup happens only for root. For other users the pointer stays null, and the child then
    // keeps its identity.
    if (::geteuid() == 0 && (nobody = ::getpwnam("nobody")) == nullptr)
        GTEST_SKIP() << "no user \"nobody\" to decompress as";
    const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const auto searchable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    // The permissions are set before the fork, while this process still owns the files.
    fs::permissions(input, readable);
    fs::permissions(FDir.Path(), readable | searchable);
    enum { Refused = 0, Created = 1, OtherError = 2, CannotReach = 3, WritesAnyway = 4, CannotSwitch = 5 };
    const pid_t child = ::fork();
    // Every path in the child ends in _Exit; returning would run the remaining tests a second
    // time.
    if (child == 0) {
        // The order matters: once the user id is given up, the process may no longer change its
        // groups.
        if (nobody && (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
            std::_Exit(CannotSwitch);
        if (::access(input.c_str(), R_OK) != 0)
            std::_Exit(CannotReach);
        // Tries whether the closed folder really stops this process. If the file can be created, a
        // refusal by the decompression cannot be expected either.
        const int probe = ::open(FDir.File("probe").c_str(), O_CREAT | O_WRONLY, 0644);
        if (probe >= 0)
            std::_Exit(WritesAnyway);
        int code = Created;
        try {
            Decompress(input);
        } catch (const EFCreateError&) {
            code = Refused;
        } catch (...) {
            code = OtherError;
        }
        std::_Exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Write access comes back before any check that can end the test, so that the probe and the
    // folder can be removed.
    fs::permissions(FDir.Path(), fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    // The child's own test results would be lost, so it reports by exit code and the skips and
    // failures are raised here.
    switch (WEXITSTATUS(status)) {
    case CannotReach:
        GTEST_SKIP() << "the user \"nobody\" cannot reach " << input
                     << ": a folder on the way is closed to others (set TMPDIR to a folder open to all)";
    case WritesAnyway:
        fs::remove(FDir.File("probe"));
        GTEST_SKIP() << "this process writes into read-only folders";
    case CannotSwitch:
        FAIL() << "cannot switch to the user \"nobody\"";
    default:
        EXPECT_EQ(WEXITSTATUS(status), Refused) << "1: the output was created, 2: another error";
    }
    EXPECT_FALSE(fs::exists(FDir.File("product")));
    EXPECT_EQ(ReadBytes(input), packed);
}

TEST_P(BZ2FileTest, OutputThatWouldBeTheInputIsRefused)
{
    const Bytes packed = Compressed(FDir, SampleData(1000, 5), "bzip2");
    const std::string bare = Input(packed, "product");
    // Without an extension to cut, the output path equals the input path. Opening it for writing
    // would empty the input before it was read.
    EXPECT_THROW(Decompress(bare), EFCreateError);
    EXPECT_EQ(ReadBytes(bare), packed);

    // A link named like the output that leads to the input is the same file.
    const std::string input = Input(packed, "linked.bz2");
    // The paths differ here, yet writing to "linked" would follow the link and empty the input, so
    // comparing names is not enough.
    fs::create_symlink(input, FDir.File("linked"));
    EXPECT_THROW(Decompress(input), EFCreateError);
    EXPECT_EQ(ReadBytes(input), packed);
}

TEST_P(BZ2FileTest, ExistingOutputIsReplaced)
{
    const Bytes data = SampleData(3000, 9);
    // The old output is longer than the new one, so a missing truncation would leave 6000 old
    // bytes at the end.
    WriteBytes(FDir.File("product"), SampleData(9000, 1));
    EXPECT_TRUE(Decompress(Input(Compressed(FDir, data, "bzip2"))));
    EXPECT_EQ(ReadBytes(FDir.File("product")), data);
}

TEST_P(BZ2FileTest, CallbacksFollowTheOutputInOrder)
{
    const Bytes data = SampleData(1000000, 21);
    const Bytes packed = Compressed(FDir, data, "bzip2 -1");
    const std::string input = Input(packed);
    const std::string output = FDir.File("into");
    struct TCalls {
        std::vector<std::uint64_t> finals;
        std::uint64_t consumed = 0;
        int progress = 0;
    } calls;
    TBZ2Options options = Options();
    options.OnFinal = [&](std::uint64_t bytesFinal) {
        // What is final is on disk already, and is the data's start.
        const Bytes written = ReadBytes(output);
        // More may be written than is declared final, but never less.
        EXPECT_GE(written.size(), bytesFinal);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + std::ptrdiff_t(bytesFinal), written.begin()));
        // Each report must lie beyond the previous one; repeats are not allowed.
        EXPECT_TRUE(calls.finals.empty() || calls.finals.back() < bytesFinal);
        calls.finals.push_back(bytesFinal);
    };
    // Both numbers count compressed bytes. Unlike the final counts, consumed may repeat but must
    // not go back.
    options.Progress = [&](std::uint64_t consumed, std::uint64_t total) {
        EXPECT_EQ(total, packed.size());
        EXPECT_GE(consumed, calls.consumed);
        calls.consumed = consumed;
        // True means carry on; the bound is far above the number of reports expected.
        return ++calls.progress < 1000000;
    };
    const auto run = [&] {
        // The caller opens the file and also closes it. O_TRUNC empties it, so the second run does
        // not find the first one's output.
        const int handle = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto close = [&] { ::close(handle); };
        try {
            const std::uint64_t written = DecompressBZ2Into(input, handle, options);
            close();
            return written;
        } catch (...) {
            // The handle is closed on the error path too, before the exception goes on to the
            // caller.
            close();
            throw;
        }
    };
    EXPECT_EQ(run(), data.size());
    EXPECT_EQ(ReadBytes(output), data);
    ASSERT_FALSE(calls.finals.empty());
    EXPECT_EQ(calls.finals.back(), data.size());
    EXPECT_EQ(calls.consumed, packed.size());

    // Stopped at the first report: what was written so far stays right.
    calls = {};
    // Only the progress callback is replaced; OnFinal still records into the counters that were
    // just reset.
    options.Progress = [](std::uint64_t, std::uint64_t) { return false; };
    EXPECT_THROW(run(), EDecompressionStopped);
    EXPECT_TRUE(IsPrefix(ReadBytes(output), data));
    EXPECT_LE(calls.finals.size(), 1u);
}

TEST(BZ2OutputPath, CutsTheLastExtensionOfTheName)
{
    // A dot in a folder's name is not cut, and a name without an extension comes back unchanged.
    // That is the case in which output and input coincide.
    const std::pair<std::string, std::string> cases[] = {
        {"/data/A2024.L3m.bz2", "/data/A2024.L3m"},
        {"/data/x.y.BZ2", "/data/x.y"},
        {"relative.bz2", "relative"},
        {"/data.d/product", "/data.d/product"},
        {"product", "product"},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(BZ2OutputPath(input), output) << input;
}

TEST_F(BZ2StreamTest, StreamReportsProgressAndResumesWhereItStopped)
{
    const Bytes data = SampleData(200000, 13);
    const std::string input = Input(Compressed(FDir, data, "bzip2 -1"));
    // The stream reads from this object, so it is declared first and destroyed last.
    TFileStream file(input, TFileMode::fmOpenRead);
    TBZDecompressionStream stream(file);
    int calls = 0;
    stream.SetOnProgress([&](TCustomBZip2Stream& sender) {
        EXPECT_EQ(&sender, &stream);
        ++calls;
    });

    Bytes out(data.size() + 10);
    // A read much smaller than a block leaves decompressed data waiting inside the stream, so the
    // next reads must continue from the middle.
    std::int32_t done = stream.Read(out.data(), 1000);
    ASSERT_EQ(done, 1000);
    EXPECT_GE(calls, 1);
    // The stream must return to its own place in the file before it reads on, or it would meet the
    // file's beginning again.
    file.SetPosition(0); // someone else moved the input between reads
    // A result of 0 marks the end of the data and ends the loop.
    while (const std::int32_t got = stream.Read(out.data() + done, 4096))
        done += got;
    EXPECT_EQ(done, static_cast<std::int32_t>(data.size()));
    out.resize(static_cast<std::size_t>(done));
    EXPECT_EQ(out, data);
    // Reading again after the end keeps giving 0 instead of an error.
    EXPECT_EQ(stream.Read(out.data(), 10), 0);
}
