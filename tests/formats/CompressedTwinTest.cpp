#include "CompressedTwin.h"
#include "LoadFeedback.h"
#include "TempDir.h"
#include "../files/FileBytes.h"

#include <bzlib.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>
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
// pieces to decompress.
Bytes SampleData(std::size_t size, std::uint32_t seed)
{
    Bytes data(size);
    for (auto& byte : data) {
        seed = seed * 1664525u + 1013904223u;
        byte = std::uint8_t(seed >> 27);
    }
    return data;
}

Bytes Compressed(const Bytes& data)
{
    unsigned int size = unsigned(data.size() + data.size() / 100 + 600);
    Bytes packed(size);
    Bytes input = data;
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &size, reinterpret_cast<char*>(input.data()),
                                 unsigned(input.size()), 1, 0, 0) != BZ_OK)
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

TEST(CompressedTwin, ATwinIsReusedOnlyWithinTwoSecondsOfItsCompressedFile)
{
    struct Case {
        const char* name;
        std::chrono::seconds offset; // the twin's time against the .bz2's
        bool decompressed;
    };
    using std::chrono::seconds;
    const Case cases[] = {
        {"an hour older", seconds(-3600), true}, {"three seconds older", seconds(-3), true},
        {"two seconds older", seconds(-2), false}, {"the same time", seconds(0), false},
        {"two seconds newer", seconds(2), false}, {"three seconds newer", seconds(3), true},
        {"an hour newer (touched or edited)", seconds(3600), true},
    };
    TempDir dir;
    const std::string compressed = dir.File("P.bz2");
    const Bytes data = SampleData(5000, 3);
    WriteBytes(compressed, Compressed(data));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string twin = TwinPath(compressed);
        const Bytes old = SampleData(300, 11);
        WriteBytes(twin, old);
        fs::last_write_time(twin, fs::last_write_time(compressed) + c.offset);
        TSilentFeedback feedback;
        ASSERT_EQ(ResolveCompressedTwin(compressed, feedback), twin);
        EXPECT_EQ(ReadBytes(twin), c.decompressed ? data : old);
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
