// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicFile.h"
#include "FileBytes.h"
#include "FullDisk.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace quorin;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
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
    std::sort(names.begin(), names.end());
    return names;
}

struct TFailure {
    std::string Message = "<nothing raised>";
    std::string Reason;
};

TFailure Writing(const std::string& target, const std::vector<std::uint8_t>& bytes)
{
    TFailure failure;
    try {
        TAtomicFile file(target);
        file.Write(bytes.data(), bytes.size());
        file.Commit();
    } catch (const EFileNotWritten& error) {
        failure.Message = error.what();
        try {
            std::rethrow_if_nested(error);
        } catch (const std::exception& inner) {
            failure.Reason = inner.what();
        }
    }
    return failure;
}

} // namespace

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    const std::vector<std::uint8_t> old = Bytes(4096, 1), large = Bytes(1 << 20, 2);
    struct Case {
        const char* name;
        bool smallDisk;    // on a file system of 64 KiB
        rlim_t sizeLimit;  // 0 for none
        std::string reason;
    };
    const Case cases[] = {
        {"a full disk", true, 0, "No space left on device"},
        {"a file size limit", false, 64 << 10, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::optional<TSmallDisk> disk;
        if (c.smallDisk && !disk.emplace("64k").Mounted()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": no file system of its own can be mounted here\n";
            continue;
        }
        const fs::path folder = disk ? disk->Path() : dir.Path();
        const std::string target = (folder / "out.png").string();
        WriteBytes(target, old);
        TFailure failure;
        {
            std::optional<TFileSizeLimit> limit;
            if (c.sizeLimit != 0)
                limit.emplace(c.sizeLimit);
            failure = Writing(target, large);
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
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"plain"});
}

TEST(AtomicFile, ReplacesTheTargetWholeAndKeepsItsPermissions)
{
    TempDir dir;
    const std::string target = dir.File("out.png");
    const std::vector<std::uint8_t> second = Bytes(5000, 6);

    ASSERT_EQ(Writing(target, Bytes(100, 5)).Message, "<nothing raised>");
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
    fs::create_symlink("real/picture.png", link);
    const std::vector<std::uint8_t> bytes = Bytes(300, 8);
    ASSERT_EQ(Writing(link, bytes).Message, "<nothing raised>");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), bytes);
    EXPECT_EQ(Names(dir.Path() / "real"), std::vector<std::string>{"picture.png"});
}

TEST(AtomicFile, TheSameFileUnderAnyNameIsRefused)
{
    TempDir dir;
    const std::string product = dir.File("product.hdf"), other = dir.File("other.hdf");
    WriteBytes(product, Bytes(100, 9));
    WriteBytes(other, Bytes(100, 9));
    fs::create_hard_link(product, dir.File("hard.hdf"));
    fs::create_symlink("product.hdf", dir.File("soft.hdf"));
    struct Case {
        std::string output;
        bool refused;
    };
    const Case cases[] = {
        {product, true}, {dir.File("hard.hdf"), true}, {dir.File("soft.hdf"), true},
        {dir.File("./product.hdf"), true}, {other, false}, {dir.File("new.png"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(SameFile(c.output, product), c.refused);
        std::string message = "<nothing raised>", reason;
        try {
            RefuseOverwriting(c.output, product);
        } catch (const EFileNotWritten& error) {
            message = error.what();
            try {
                std::rethrow_if_nested(error);
            } catch (const std::exception& inner) {
                reason = inner.what();
            }
        }
        EXPECT_EQ(message, c.refused ? "Cannot write " + c.output : "<nothing raised>");
        EXPECT_EQ(reason, c.refused ? "It is the product " + product + " itself" : "");
    }
}
