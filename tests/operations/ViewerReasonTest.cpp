// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductError.h"
#include "ProductFixture.h"
#include "ProductDocument.h"
#include "TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorin;
namespace fs = std::filesystem;

// The window reports what a load raises: the reason must travel inside the
// exception. Tests run as root, whom permissions do not stop, so the load
// runs in a child as the unprivileged user "nobody".
TEST(ViewerReason, AnUnreadableProductRaisesWithPermissionDenied)
{
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const std::string locked = dir.File("locked.hdf");
    WriteProduct(locked, SmallThreshold + 1);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() == 0 && nobody == nullptr)
        GTEST_SKIP() << "no user \"nobody\" to load as";
    TProductDocument viewer("/nonexistent/no-boundaries.dat");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
            std::_Exit(2);
        RecordingFeedback feedback;
        std::string text = "no exception";
        try {
            viewer.LoadProduct(locked, feedback);
        } catch (const std::exception& error) {
            text = std::string(error.what()) + "|" + ReasonOf(error);
        }
        std::_Exit(::write(pipeEnds[1], text.data(), text.size()) >= 0 ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    char text[512] = {};
    const ssize_t got = ::read(pipeEnds[0], text, sizeof text - 1);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(text), "Could not open file " + locked + "|Permission denied");
}
