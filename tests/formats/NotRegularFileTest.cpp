// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompressedTwin.h"
#include "OpenFailure.h"
#include "ProductError.h"
#include "ProductFiles.h"
#include "ProductReader.h"
#include "TempDir.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorin;

namespace {

// A call that blocks ends the test program by SIGALRM instead of hanging it.
struct AlarmGuard {
    explicit AlarmGuard(unsigned seconds) { ::alarm(seconds); }
    ~AlarmGuard() { ::alarm(0); }
};

// A listening socket's file, kept while the object lives.
class TSocketFile {
public:
    explicit TSocketFile(const std::string& path) : FHandle(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::bind(FHandle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind " + path);
    }
    ~TSocketFile() { ::close(FHandle); }

private:
    int FHandle;
};

class NotRegularFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkfifo(dir.File("fifo.hdf").c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo(dir.File("fifo.bz2").c_str(), 0600), 0);
        std::filesystem::create_symlink("/dev/zero", dir.File("zero.bz2"));
    }

    TempDir dir;
    TSocketFile socket{dir.File("socket.hdf")};
    AlarmGuard alarm{20};
};

} // namespace

TEST_F(NotRegularFiles, AreRefusedAsProducts)
{
    for (const std::string& path : {dir.File("fifo.hdf"), std::string("/dev/null"), std::string("/dev/zero"), dir.File("socket.hdf")}) {
        SCOPED_TRACE(path);
        try {
            ReadProduct(path);
            ADD_FAILURE() << "read";
        } catch (const EProductFile& error) {
            EXPECT_EQ(std::string(error.what()), "\"" + path + "\" is not a regular file");
        }
    }
}

TEST_F(NotRegularFiles, AreRefusedAsCompressedProducts)
{
    struct : TLoadFeedback {
        void ShowMessage(const std::string&) override {}
    } feedback;
    for (const std::string& path : {dir.File("fifo.bz2"), dir.File("zero.bz2")}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(ResolveCompressedTwin(path, feedback), EProductFile);
        EXPECT_FALSE(std::filesystem::exists(TwinPath(path)));
    }
    // Nothing was created beside them: no twin, no temporary file.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 4);
}

// When such a file takes a product's place between the check and the map's
// open, the map refuses it and the reason says why.
TEST_F(NotRegularFiles, GiveTheirReasonWhenTheMapRefusesThem)
{
    for (const std::string& path : {dir.File("fifo.hdf"), std::string("/dev/zero"), dir.File("socket.hdf")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(OpenFailureReason(path), path == dir.File("socket.hdf") ? "No such device or address" : "Not a regular file");
    }
}
