// SPDX-License-Identifier: GPL-3.0-or-later
#include "BZ2Options.h"
#include "BZip2.h"
#include "CompressedTwin.h"
#include "FileNames.h"
#include "LoadFeedback.h"
#include "ProductError.h"
#include "TempDir.h"
#include "../files/FileBytes.h"

#include <bzlib.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorin;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct TSilentFeedback : TLoadFeedback {
    void ShowMessage(const std::string&) override {}
};

// Bytes that compress only a little, so that their .bz2 takes several
// pieces to decompress; they start like a product (the raster offset 2502 at
// byte 28), as only a product is kept as a twin.
Bytes SampleData(std::size_t size, std::uint32_t seed)
{
    Bytes data(size);
    for (auto& byte : data) {
        seed = seed * 1664525u + 1013904223u;
        byte = std::uint8_t(seed >> 27);
    }
    if (size >= 30) {
        data[28] = 2502 >> 8;
        data[29] = 2502 & 0xFF;
    }
    return data;
}

Bytes Compressed(const Bytes& data)
{
    unsigned int size = unsigned(data.size() + data.size() / 100 + 600);
    Bytes packed(size);
    Bytes input = data;
    input.push_back(0); // the library wants a buffer even for no bytes
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &size, reinterpret_cast<char*>(input.data()),
                                 unsigned(data.size()), 1, 0, 0) != BZ_OK)
        throw std::runtime_error("cannot compress");
    packed.resize(size);
    return packed;
}

// What decompressions left beside the twin, named as such.
std::vector<std::string> Temporaries(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename().string().find(".part-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

struct TFileState {
    Bytes Content;
    fs::file_time_type Modified;
    bool operator==(const TFileState&) const = default;
};

TFileState StateOf(const std::string& path)
{
    return {ReadBytes(path), fs::last_write_time(path)};
}

// Counts the decompressions and keeps the problems shown.
struct TRecordingFeedback : TLoadFeedback {
    int Decompressions = 0;
    std::vector<std::string> Problems;
    void ShowDecompressing(bool visible) override { Decompressions += visible ? 1 : 0; }
    void ShowMessage(const std::string& text) override { Problems.push_back(text); }
};

Bytes Joined(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `head` followed by zeros up to `size` bytes.
Bytes Headed(const std::string& head, std::size_t size)
{
    Bytes data(size, 0);
    std::copy(head.begin(), head.end(), data.begin());
    return data;
}

// Runs `statement` and gives what it raised as E, or "" when it raised nothing.
template <class E, class Statement>
std::string RaisedText(Statement statement)
{
    try {
        statement();
    } catch (const E& error) {
        return error.what();
    }
    return "";
}

std::uint64_t Inode(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? std::uint64_t(info.st_ino) : 0;
}

// Runs `work` in a child process and gives back its exit status.
template <class Work>
int InChild(Work work)
{
    const pid_t child = ::fork();
    if (child == 0)
        std::_Exit(work());
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace

TEST(CompressedTwin, AFileUnderTheDecompressedNameIsNeverTouched)
{
    struct Case {
        const char* name;
        bool valid;
    };
    for (const Case c : {Case{"valid .bz2", true}, Case{"corrupt .bz2", false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string plain = dir.File("X");
        const Bytes data = SampleData(200000, 7);
        Bytes packed = Compressed(data);
        if (!c.valid)
            packed[packed.size() / 2] ^= 0xFF;
        WriteBytes(plain + ".bz2", packed);
        WriteBytes(plain, SampleData(1000, 99));
        fs::last_write_time(plain, fs::last_write_time(plain) - std::chrono::hours(5));
        const TFileState before = StateOf(plain);

        TSilentFeedback feedback;
        if (c.valid) {
            EXPECT_EQ(ResolveCompressedTwin(plain + ".bz2", feedback), plain + ".hdf4");
            EXPECT_EQ(ReadBytes(plain + ".hdf4"), data);
        } else {
            EXPECT_THROW(ResolveCompressedTwin(plain + ".bz2", feedback), std::exception);
            EXPECT_FALSE(fs::exists(plain + ".hdf4"));
        }
        EXPECT_TRUE(StateOf(plain) == before) << "X is byte-identical, with its own time";
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    }
}

namespace {

void SetModified(const std::string& path, const struct timespec& time)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the time of " + path);
}

} // namespace

// A twin is reused only while its .bz2 has the size and the time, to the
// nanosecond, of the one it was made from: a .bz2 replaced within the same
// second (a copy or an unpacked archive that keeps times) is decompressed
// again, as is a twin that does not say which .bz2 it was made from.
TEST(CompressedTwin, ATwinIsReusedOnlyWithTheSizeAndNanosecondTimeOfItsCompressedFile)
{
    enum class TChange { None, OtherNanosecond, OtherSizeSameTime, TwinOfAnOlderVersion, TwinTouched };
    struct Case {
        const char* name;
        TChange change;
        bool decompressed;
    };
    const Case cases[] = {
        {"the same size and nanosecond", TChange::None, false},
        {"the same second, another nanosecond", TChange::OtherNanosecond, true},
        {"the same time, another size", TChange::OtherSizeSameTime, true},
        {"a twin with the time alone, as an older version left it", TChange::TwinOfAnOlderVersion, true},
        {"the twin touched a second later", TChange::TwinTouched, true},
    };
    const struct timespec made = {1700000000, 123456789};
    const Bytes first = SampleData(5000, 3), second = SampleData(12000, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string compressed = dir.File("X.bz2");
        WriteBytes(compressed, Compressed(first));
        SetModified(compressed, made);
        TSilentFeedback feedback;
        const std::string twin = ResolveCompressedTwin(compressed, feedback);
        Bytes now = first;
        switch (c.change) {
        case TChange::None: break;
        case TChange::OtherNanosecond: SetModified(compressed, {made.tv_sec, made.tv_nsec + 1}); break;
        case TChange::OtherSizeSameTime:
            WriteBytes(compressed, Compressed(second));
            SetModified(compressed, made);
            now = second;
            break;
        case TChange::TwinOfAnOlderVersion:
            fs::remove(twin);
            WriteBytes(twin, first);
            SetModified(twin, made);
            break;
        case TChange::TwinTouched: SetModified(twin, {made.tv_sec + 1, made.tv_nsec}); break;
        }
        TRecordingFeedback again;
        ASSERT_EQ(ResolveCompressedTwin(compressed, again), twin);
        EXPECT_EQ(again.Decompressions, c.decompressed ? 1 : 0);
        EXPECT_TRUE(ReadBytes(twin) == now) << "the twin holds what the .bz2 holds now";
        EXPECT_TRUE(TwinIsCurrent(compressed, twin));
    }
}

// The disk fills up during the decompression: a file-size limit in a child
// makes the write fail as a full disk does (the limit's signal ignored, so
// the write reports it instead of ending the process).
TEST(CompressedTwin, AFullDiskLeavesNoTwinNoPartialFileAndTheCompressedFileAsItWas)
{
    TempDir dir;
    const std::string compressed = dir.File("full.bz2");
    const Bytes data = SampleData(400000, 5);
    WriteBytes(compressed, Compressed(data));
    const TFileState before = StateOf(compressed);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int status = InChild([&] {
        ::close(pipeEnds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TSilentFeedback feedback;
        try {
            ResolveCompressedTwin(compressed, feedback);
        } catch (const std::exception& error) {
            const std::string message = error.what();
            return ::write(pipeEnds[1], message.data(), message.size()) >= 0 ? 0 : 2;
        }
        return 1;
    });
    ::close(pipeEnds[1]);
    char text[512] = {};
    const ssize_t got = ::read(pipeEnds[0], text, sizeof text - 1);
    ::close(pipeEnds[0]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the decompression did not raise";
    ASSERT_GT(got, 0);
    EXPECT_NE(std::string(text).find("File too large"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(TwinPath(compressed)));
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    EXPECT_TRUE(StateOf(compressed) == before);

    TSilentFeedback feedback;
    ASSERT_EQ(ResolveCompressedTwin(compressed, feedback), TwinPath(compressed));
    EXPECT_EQ(ReadBytes(TwinPath(compressed)), data) << "a retry with room works";
}

// A run killed in the middle leaves its temporary file under a name that no
// open trusts; an open of the product removes it once it is older than a
// minute (a younger one may belong to a run still going), whether or not
// that open decompresses.
TEST(CompressedTwin, AKilledDecompressionLeavesNoTwinAndItsRemainsAreClearedLater)
{
    TempDir dir;
    const std::string compressed = dir.File("killed.bz2");
    const std::string twin = TwinPath(compressed);
    const Bytes data = SampleData(600000, 9);
    WriteBytes(compressed, Compressed(data));
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Tells the parent when the first piece is on disk, then waits to die.
        struct : TLoadFeedback {
            int Signal = -1;
            void ShowMessage(const std::string&) override {}
            void Progress(double) override
            {
                const char byte = 1;
                if (::write(Signal, &byte, 1) == 1)
                    for (;;)
                        ::pause();
            }
        } feedback;
        feedback.Signal = pipeEnds[1];
        try {
            ResolveCompressedTwin(compressed, feedback);
        } catch (...) {
        }
        std::_Exit(1);
    }
    ::close(pipeEnds[1]);
    char byte = 0;
    const bool started = ::read(pipeEnds[0], &byte, 1) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeEnds[0]);
    ASSERT_TRUE(started);

    EXPECT_FALSE(fs::exists(twin));
    const std::vector<std::string> remains = Temporaries(dir);
    ASSERT_EQ(remains.size(), 1u);
    EXPECT_EQ(remains[0].rfind(".killed.hdf4.part-", 0), 0u) << remains[0];
    EXPECT_GT(fs::file_size(dir.File(remains[0])), 0u) << "killed in the middle";

    TSilentFeedback feedback;
    ASSERT_EQ(ResolveCompressedTwin(compressed, feedback), twin);
    EXPECT_EQ(ReadBytes(twin), data);
    EXPECT_EQ(Temporaries(dir), remains) << "a minute has not passed yet";

    // Later opens reuse the twin and still clear what the killed run left.
    fs::last_write_time(dir.File(remains[0]), fs::file_time_type::clock::now() - std::chrono::minutes(2));
    const auto twinTime = fs::last_write_time(twin);
    ASSERT_EQ(ResolveCompressedTwin(compressed, feedback), twin);
    EXPECT_EQ(fs::last_write_time(twin), twinTime) << "the twin is reused";
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
}

TEST(CompressedTwin, StaleTemporariesOfTheSameProductAreRemovedAndNothingElse)
{
    struct Case {
        const char* name;
        std::string file;
        bool old;
        bool folder;
        bool removed;
    };
    const Case cases[] = {
        {"an old temporary of the product", ".P.hdf4.part-a1B2c3", true, false, true},
        {"a fresh temporary of the product", ".P.hdf4.part-d4E5f6", false, false, false},
        {"an old temporary of another product", ".Q.hdf4.part-g7H8i9", true, false, false},
        {"an old file with a longer suffix", ".P.hdf4.part-j1K2l3m", true, false, false},
        {"an old file with a shorter suffix", ".P.hdf4.part-n4O5p", true, false, false},
        {"the twin itself", "P.hdf4", true, false, false},
        {"an old folder of that name", ".P.hdf4.part-q6R7s8", true, true, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File(c.file);
        if (c.folder)
            fs::create_directory(path);
        else
            WriteBytes(path, {1, 2, 3});
        if (c.old)
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(61));
    }
    RemoveStaleTemporaries(dir.File("P.hdf4"));
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir.File(c.file)), !c.removed) << c.name;
}

// A .bz2 replaced by one that holds nothing must not leave the twin of what
// it held before on show.
TEST(CompressedTwin, ACompressedFileWithoutDataTakesItsFormerTwinWithIt)
{
    const std::pair<const char*, Bytes> cases[] = {
        {"an empty file", {}},
        {"an empty bzip2 stream", Compressed({})},
    };
    for (const auto& [name, packed] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string compressed = dir.File("X.bz2");
        const std::string twin = TwinPath(compressed);
        WriteBytes(twin, SampleData(5000, 1));
        WriteBytes(compressed, packed);
        fs::last_write_time(twin, fs::last_write_time(compressed) - std::chrono::hours(1));
        TSilentFeedback feedback;
        EXPECT_EQ(RaisedText<EProductFile>([&] { ResolveCompressedTwin(compressed, feedback); }),
                  "The compressed file holds no data");
        EXPECT_FALSE(fs::exists(twin));
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    }
}

// The first 30 bytes tell whether the data can be a product at all: if not,
// nothing is written and a former twin goes; a product of any format stays.
TEST(CompressedTwin, DataThatCannotBeAProductIsStoppedAtItsHead)
{
    struct Case {
        const char* name;
        Bytes data;
        bool kept;
    };
    std::string marked(30, '\0');
    marked[28] = char(2502 >> 8);
    marked[29] = char(2502 & 0xFF);
    const Case cases[] = {
        {"the HDF4 signature", Headed("\x0e\x03\x13\x01", 5000), true},
        {"the raster offset at byte 28", Headed(marked, 5000), true},
        {"a netCDF classic file", Headed("CDF\x01", 5000), true},
        {"a netCDF-4 file", Headed("\x89HDF\r\n\x1a\n", 5000), true},
        {"zeros, 64 MiB of them from a few hundred bytes", Bytes(64u << 20, 0), false},
        {"text", Headed("This is no product at all, but some text.", 5000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string compressed = dir.File("X.bz2");
        const std::string twin = TwinPath(compressed);
        WriteBytes(twin, SampleData(5000, 1));
        WriteBytes(compressed, Compressed(c.data));
        fs::last_write_time(twin, fs::last_write_time(compressed) - std::chrono::hours(1));
        TSilentFeedback feedback;
        std::uint64_t told = 0;
        const TTwinGrowth growth = [&](int, std::uint64_t bytesFinal) { told = bytesFinal; };
        const std::string refusal =
            RaisedText<EDecompressionRefused>([&] { ResolveCompressedTwin(compressed, feedback, growth); });
        if (c.kept) {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(ReadBytes(twin), c.data);
        } else {
            EXPECT_NE(refusal.find("holds no product"), std::string::npos) << refusal;
            EXPECT_NE(refusal.find("byte 28 reads"), std::string::npos) << refusal;
            EXPECT_EQ(told, 0u) << "nothing was written";
            EXPECT_FALSE(fs::exists(twin));
        }
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    }
}

// A netCDF head passes, so only the size limit stops a bomb behind it: twice
// the largest product (the 4 km grid of 4-byte cells).
TEST(CompressedTwin, DataThatOutgrowsEveryProductIsStopped)
{
    constexpr std::uint64_t Limit = 2 * (2502 + 4320ull * 8640 * 4);
    TempDir dir;
    const std::string compressed = dir.File("X.nc.bz2");
    const Bytes zeros = Compressed(Bytes(64u << 20, 0));
    Bytes packed = Compressed(Headed("CDF\x01", 1000));
    for (int i = 0; i < 5; ++i) // 320 MiB in all
        packed = Joined(packed, zeros);
    WriteBytes(compressed, packed);
    TSilentFeedback feedback;
    std::uint64_t told = 0;
    const TTwinGrowth growth = [&](int, std::uint64_t bytesFinal) { told = bytesFinal; };
    const std::string refusal =
        RaisedText<EDecompressionRefused>([&] { ResolveCompressedTwin(compressed, feedback, growth); });
    EXPECT_EQ(refusal.rfind("The decompressed data grows past " + std::to_string(Limit) + " bytes", 0), 0u)
        << refusal;
    EXPECT_LE(told, Limit);
    EXPECT_GT(told, Limit - (1u << 20)) << "stopped by the limit, not before";
    EXPECT_FALSE(fs::exists(TwinPath(compressed)));
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
}

// Bytes after the last stream are left aside, as the bzip2 tool does, and
// the person is told.
TEST(CompressedTwin, TrailingBytesAreIgnoredWithANotice)
{
    TempDir dir;
    const std::string compressed = dir.File("X.bz2");
    const Bytes data = SampleData(100000, 4);
    const Bytes packed = Compressed(data);
    WriteBytes(compressed, Joined(packed, {'j', 'u', 'n', 'k', 0, 0, 0}));
    TRecordingFeedback feedback;
    ASSERT_EQ(ResolveCompressedTwin(compressed, feedback), TwinPath(compressed));
    EXPECT_EQ(ReadBytes(TwinPath(compressed)), data);
    EXPECT_EQ(feedback.Problems, std::vector<std::string>{"Trailing bytes after the compressed data were ignored"});
}

// The library's code stays first in the text (scripts match on it), the
// words after it say what it means.
TEST(CompressedTwin, DamagedDataIsNamedByItsCodeAndWhatItMeans)
{
    const Bytes packed = Compressed(SampleData(100000, 8));
    Bytes badChecksum = packed;
    badChecksum[badChecksum.size() - 2] ^= 0x10; // inside the stream's combined checksum
    const Bytes cut(packed.begin(), packed.begin() + std::ptrdiff_t(packed.size() / 2));
    const std::string text = "this is not bzip2 data at all, but text";
    const std::pair<Bytes, std::string> cases[] = {
        {Bytes(text.begin(), text.end()), "error -5: not bzip2 data"},
        {badChecksum, "error -4: the compressed data is damaged (a block's checksum does not match)"},
        {cut, "error -7: the compressed data ends too early"},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(expected);
        TempDir dir;
        WriteBytes(dir.File("X.bz2"), bytes);
        TSilentFeedback feedback;
        EXPECT_EQ(RaisedText<EBZCompressionError>([&] { ResolveCompressedTwin(dir.File("X.bz2"), feedback); }),
                  expected);
        EXPECT_FALSE(fs::exists(dir.File("X.hdf4")));
    }
}

// Names up to the limit of 255 bytes open: the temporary name stays short,
// and a name whose ".hdf4" twin would pass the limit gets a shortened twin.
TEST(CompressedTwin, NamesUpToTheLengthLimitOpen)
{
    struct Case {
        const char* name;
        std::string stem;     // of the .bz2
        std::size_t beforeHash; // bytes of the twin's name before "~"; 0 for the plain twin name
    };
    std::string twoByte;
    for (int i = 0; i < 125; ++i)
        twoByte += "\xc3\xa9";
    const Case cases[] = {
        {"200 bytes", std::string(196, 'p'), 0},
        {"241 bytes", std::string(237, 'p'), 0},
        {"242 bytes", std::string(242 - 4, 'p'), 0},
        {"254 bytes", std::string(250, 'p'), 0},
        {"255 bytes", std::string(251, 'p'), 241},
        {"255 bytes, a two-byte character at the cut", twoByte + "a", 240},
    };
    const Bytes data = SampleData(50000, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string compressed = dir.File(c.stem + ".bz2");
        WriteBytes(compressed, Compressed(data));
        const std::string twin = TwinPath(compressed);
        const std::string twinName = fs::path(twin).filename().string();
        EXPECT_LE(twinName.size(), 255u);
        EXPECT_EQ(twinName.substr(twinName.size() - 5), ".hdf4");
        EXPECT_EQ(fs::path(twin).parent_path(), dir.Path());
        if (c.beforeHash == 0)
            EXPECT_EQ(twinName, c.stem + ".hdf4");
        else
            EXPECT_EQ(twinName.find('~'), c.beforeHash) << twinName;

        TRecordingFeedback feedback;
        std::vector<std::string> during;
        const TTwinGrowth growth = [&](int, std::uint64_t) {
            if (during.empty())
                during = Temporaries(dir);
        };
        ASSERT_EQ(ResolveCompressedTwin(compressed, feedback, growth), twin);
        EXPECT_EQ(ReadBytes(twin), data);
        ASSERT_EQ(during.size(), 1u);
        EXPECT_LE(during[0].size(), 255u);
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
        ASSERT_EQ(ResolveCompressedTwin(compressed, feedback), twin);
        EXPECT_EQ(feedback.Decompressions, 1) << "the twin is reused";

        // A killed run's leftover of this product goes; one of another
        // product with a long name stays.
        const std::string leftover = dir.File(during[0].substr(0, during[0].size() - 6) + "zz9ZZ9");
        const std::string foreign = dir.File(".quorin-0123456789abcdef.part-aa1AA1");
        for (const std::string& path : {leftover, foreign}) {
            WriteBytes(path, {1, 2, 3});
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(2));
        }
        RemoveStaleTemporaries(twin);
        EXPECT_FALSE(fs::exists(leftover));
        EXPECT_TRUE(fs::exists(foreign));
    }
}

// A second opening of the product while the first is finishing its twin: it
// must not take the first one's temporary for a killed run's leftover, even
// when that file already carries the .bz2's old time.
TEST(CompressedTwin, AnOpeningDuringAnotherOnesCommitLeavesItsTemporaryAlone)
{
    TempDir dir;
    const std::string compressed = dir.File("raced.bz2");
    const std::string twin = TwinPath(compressed);
    const Bytes data = SampleData(300000, 12);
    WriteBytes(compressed, Compressed(data));
    const auto old = fs::last_write_time(compressed) - std::chrono::hours(72);
    fs::last_write_time(compressed, old);
    struct stat source {};
    ASSERT_EQ(::stat(compressed.c_str(), &source), 0);

    TRecordingFeedback first, second;
    bool raced = false;
    const TTwinGrowth growth = [&](int handle, std::uint64_t bytesFinal) {
        if (bytesFinal < data.size() || raced)
            return;
        raced = true;
        const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
        ASSERT_EQ(::futimens(handle, times), 0);
        ASSERT_EQ(Temporaries(dir).size(), 1u);
        EXPECT_EQ(ResolveCompressedTwin(compressed, second), twin);
        EXPECT_EQ(Temporaries(dir).size(), 1u) << "the first opening's file is still there";
    };
    ASSERT_EQ(ResolveCompressedTwin(compressed, first, growth), twin);
    ASSERT_TRUE(raced);
    EXPECT_EQ(ReadBytes(twin), data);
    EXPECT_EQ(fs::last_write_time(twin), old);
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
}

// Every test above uses a .bz2 made moments ago; one made days ago shows
// whether the twin really takes its time, which is what lets later opens
// reuse it.
TEST(CompressedTwin, ATwinOfAnOldCompressedFileCarriesItsTimeAndIsReused)
{
    TempDir dir;
    const std::string compressed = dir.File("old.bz2");
    const std::string twin = TwinPath(compressed);
    const Bytes data = SampleData(100000, 2);
    WriteBytes(compressed, Compressed(data));
    const auto daysAgo = fs::last_write_time(compressed) - std::chrono::hours(24 * 5) - std::chrono::nanoseconds(123457);
    fs::last_write_time(compressed, daysAgo);

    TRecordingFeedback firstOpen;
    ASSERT_EQ(ResolveCompressedTwin(compressed, firstOpen), twin);
    EXPECT_EQ(firstOpen.Decompressions, 1);
    EXPECT_EQ(fs::last_write_time(twin), daysAgo);
    const std::uint64_t inode = Inode(twin);

    TRecordingFeedback secondOpen;
    ASSERT_EQ(ResolveCompressedTwin(compressed, secondOpen), twin);
    EXPECT_EQ(secondOpen.Decompressions, 0);
    EXPECT_EQ(Inode(twin), inode);
    EXPECT_EQ(ReadBytes(twin), data);
}

namespace {

// Runs `work` in a child that cannot write `folder`: the folder is made
// read-only, and a root run, which permissions do not stop, drops to
// `nobody` first. Gives work's exit status; 77 when no such user can be
// taken.
template <class Work>
int WithoutWriteAccess(const TempDir& folder, Work work)
{
    fs::permissions(folder.Path(), fs::perms(0555));
    const int status = InChild([&] {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 77;
        return work();
    });
    fs::permissions(folder.Path(), fs::perms(0755));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Opens `compressed` with the twin cache in `cache`: the number of
// decompressions it took, 100 when it failed.
int CachedOpen(const std::string& compressed, const TTwinCache& cache)
{
    try {
        TRecordingFeedback feedback;
        if (ResolveCompressedTwin(compressed, feedback, {}, cache) != CachedTwinPath(compressed, cache))
            return 101;
        return feedback.Decompressions;
    } catch (const std::exception&) {
        return 100;
    }
}

} // namespace

TEST(CompressedTwin, AProductInAFolderWeCannotWriteHasItsTwinInTheCache)
{
    struct Case {
        const char* name;
        int change; // 0 none, 1 a new time, 2 new contents of another size
        bool decompressedAgain;
    };
    for (const Case c : {Case{"unchanged", 0, false}, Case{"a new modification time", 1, true},
                         Case{"new contents of another size", 2, true}}) {
        SCOPED_TRACE(c.name);
        TempDir folder, cacheRoot;
        fs::permissions(cacheRoot.Path(), fs::perms(0777));
        const TTwinCache cache{cacheRoot.File("twins"), TTwinCache::DefaultTwinCacheLimit};
        const std::string compressed = folder.File("A20030012003031.L3m_MO_CHL_chlor_a_9km.bz2");
        const Bytes data = SampleData(200000, 5);
        WriteBytes(compressed, Compressed(data));

        const int first = WithoutWriteAccess(folder, [&] { return CachedOpen(compressed, cache); });
        if (first == 77)
            GTEST_SKIP() << "running as root, and the user nobody cannot be taken to lose write access";
        ASSERT_EQ(first, 1) << "one decompression, into the cache";
        const std::string twin = CachedTwinPath(compressed, cache);
        EXPECT_EQ(twin.rfind(cache.Folder + "/", 0), 0u) << twin;
        EXPECT_NE(FileNamePart(twin).find("L3m_MO_CHL_chlor_a_9km"), std::string::npos) << "readable name";
        EXPECT_EQ(ReadBytes(twin), data);
        EXPECT_FALSE(fs::exists(TwinPath(compressed)));
        EXPECT_EQ(CurrentTwin(compressed, cache), twin) << "what the memory policy reads";
        const std::uint64_t inode = Inode(twin);

        Bytes now = data;
        if (c.change == 1)
            fs::last_write_time(compressed, fs::last_write_time(compressed) - std::chrono::hours(1));
        if (c.change == 2) {
            now = SampleData(150000, 6);
            const auto time = fs::last_write_time(compressed);
            WriteBytes(compressed, Compressed(now));
            fs::last_write_time(compressed, time);
        }
        const int second = WithoutWriteAccess(folder, [&] { return CachedOpen(compressed, cache); });
        ASSERT_EQ(second, c.decompressedAgain ? 1 : 0);
        const std::string again = CachedTwinPath(compressed, cache);
        EXPECT_EQ(ReadBytes(again), now);
        if (c.decompressedAgain)
            EXPECT_NE(again, twin) << "a twin of its own";
        else
            EXPECT_EQ(Inode(again), inode) << "the same file, reused";
        EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
    }
}

TEST(CompressedTwin, TheCacheTrimDropsTheLeastRecentlyUsedTwinsButNeverTheOneInUse)
{
    struct Case {
        const char* name;
        std::uint64_t limit;
        std::vector<std::string> left;
    };
    // Used in the order a (in use), b, c, d, each 100 bytes.
    const Case cases[] = {
        {"all within the limit", 400, {"a.hdf4", "b.hdf4", "c.hdf4", "d.hdf4"}},
        {"the oldest go first", 250, {"a.hdf4", "d.hdf4"}},
        {"a limit of nothing", 0, {"a.hdf4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        int age = 4;
        for (const char* name : {"a.hdf4", "b.hdf4", "c.hdf4", "d.hdf4"}) {
            WriteBytes(dir.File(name), Bytes(100, 1));
            const struct timespec times[2] = {{::time(nullptr) - 3600 * age--, 0}, {0, UTIME_OMIT}};
            ASSERT_EQ(::utimensat(AT_FDCWD, dir.File(name).c_str(), times, 0), 0);
        }
        WriteBytes(dir.File(".e.hdf4.part-abcdef"), Bytes(100, 1)); // a live run's
        TrimTwinCache(dir.Path().string(), c.limit, dir.File("a.hdf4"));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (entry.path().filename().string().front() != '.')
                left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
        EXPECT_TRUE(fs::exists(dir.File(".e.hdf4.part-abcdef")));
    }
}
