// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfFixture.h"
#include "NetCdfReader.h"
#include "ProductError.h"
#include "ProductReader.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/stat.h>

using namespace quorin;
namespace nf = ncfixture;

namespace {

using TClock = std::chrono::steady_clock;

// Checks that trouble while reading a netCDF file ends in a refusal with a clear message and not
// in the end of the program. The files are damaged fixtures or are written on the spot, and each
// read runs inside `RefusalOf`, which turns what was thrown into text to compare. The read options
// let a test put another program in the helper's place, shorten the wait for it, or cancel. Where
// a silent helper was started, its process must be gone once the read returns.
std::string Fixture(const std::string& name)
{
    return std::string(QUORIN_SOURCE_DIR) + "/tests/formats/fixtures/" + name;
}

// A file that cannot be opened gives an empty list, not an error.
std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

struct Refusal {
    std::string Message;
    std::string Reason;
    bool Cancelled = false;
};

// Handlers are tried in order, so cancelling is caught before the general case and keeps its own
// flag. A read that succeeds gives "no error", which matches none of the expected messages.
template <class F>
Refusal RefusalOf(F&& read)
{
    try {
        read();
    } catch (const ELoadCancelled&) {
        return {"cancelled", "", true};
    } catch (const std::exception& error) {
        return {error.what(), ReasonOf(error)};
    }
    return {"no error", ""};
}

// A stand-in for the helper that says nothing and never ends, but notes
// its process id so that a test can see it is gone afterwards.
std::string SilentHelper(const TempDir& dir)
{
    const std::string program = dir.File("silent-helper");
    // `exec` lets sleep take over the shell's process, so the id noted is that of the process to
    // be ended. The stream is a temporary and closes at the end of this statement, before the
    // script can be run.
    std::ofstream(program) << "#!/bin/sh\necho $$ > '" << dir.File("helper.pid") << "'\nexec sleep 60\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}

// Signal 0 sends nothing and only asks whether the process exists. One that has ended but was not
// waited for still exists, so this also needs the reader to collect it. Without a noted id the
// answer is false, so a helper that never ran does not count as gone.
bool HelperGone(const TempDir& dir)
{
    std::ifstream in(dir.File("helper.pid"));
    pid_t pid = 0;
    if (!(in >> pid) || pid <= 0)
        return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::string SmallNetCdf4(const TempDir& dir)
{
    const std::string path = dir.File("small.nc");
    nf::Write(path, nf::Grid(4, 8, {"chlor_a", NC_FLOAT, {}, std::vector<double>(32, 0.5), {}}));
    return path;
}

} // namespace

TEST(NetCdfIsolation, DamageThatCrashesTheLibraryIsRefusedAndTheProgramGoesOn)
{
    // Made by tests/formats/fixtures/make-damaged-netcdf4.py.
    const char* fixtures[] = {"btree-self-level1.nc", "btree-self-level2.nc", "heap-size-flipped.nc"};
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        const std::string path = Fixture(name);
        const Refusal fromFile = RefusalOf([&] { ReadProduct(path); });
#ifdef QUORIN_SANITIZED
        // The helper's own sanitizers catch the library's fault first.
        EXPECT_EQ(fromFile.Message.rfind("The file is damaged: the netCDF library crashed (", 0), 0u) << fromFile.Message;
#else
        EXPECT_EQ(fromFile.Message, "The file is damaged: the netCDF library crashed (signal 11)");
        EXPECT_EQ(fromFile.Reason, "Segmentation fault");
#endif
        const std::vector<char> bytes = Bytes(path);
        // The same damage read from memory must give the same message, so the program has to
        // survive that way in too.
        const Refusal fromMemory = RefusalOf([&] { ReadNetCdfMemory(bytes.data(), bytes.size(), name, {}); });
        EXPECT_EQ(fromMemory.Message, fromFile.Message);
    }
}

TEST(NetCdfIsolation, AHelperThatStopsRespondingOrIsCancelledIsEndedAtOnce)
{
    TempDir dir;
    const std::string path = SmallNetCdf4(dir);
    struct Case {
        const char* name;
        std::chrono::milliseconds stallLimit;
        bool cancelAfterAWhile;
        const char* message;
    };
    // The cancelled case has a stall limit of 60 s, so that the limit cannot be what ends it.
    const Case cases[] = {
        {"stall limit", std::chrono::milliseconds(300), false, "The file is damaged: the netCDF library stopped responding"},
        {"cancelled", std::chrono::milliseconds(60000), true, "cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An id left by the case before belongs to a process already gone and would pass the last
        // check by itself.
        std::filesystem::remove(dir.File("helper.pid"));
        TReadOptions options;
        options.HelperProgram = SilentHelper(dir);
        options.HelperStallLimit = c.stallLimit;
        const TClock::time_point start = TClock::now();
        if (c.cancelAfterAWhile)
            options.Cancelled = [start] { return TClock::now() - start > std::chrono::milliseconds(300); };
        const Refusal refusal = RefusalOf([&] { ReadProduct(path, options); });
        const auto took = TClock::now() - start;
        EXPECT_EQ(refusal.Message, c.message);
        // Well below the helper's sleep of 60 s, so a read that merely waited for it to finish
        // fails.
        EXPECT_LT(took, std::chrono::seconds(10));
        EXPECT_TRUE(HelperGone(dir));
    }
}

TEST(NetCdfIsolation, AMissingHelperIsNamed)
{
    TempDir dir;
    const std::string path = SmallNetCdf4(dir);
    TReadOptions options;
    options.HelperProgram = dir.File("no-such-helper");
    const Refusal refusal = RefusalOf([&] { ReadProduct(path, options); });
    // The message has the product's bare name but the helper's full path; the reason is the
    // system's text for the failed start.
    EXPECT_EQ(refusal.Message, "Cannot read small.nc: the netCDF-4 reader " + options.HelperProgram + " cannot be started");
    EXPECT_EQ(refusal.Reason, "No such file or directory");
}

TEST(NetCdfIsolation, EveryFormatStopsBetweenBandsWhenCancelled)
{
    TempDir dir;
    for (const int mode : {0, NC_NETCDF4}) {
        SCOPED_TRACE(mode);
        // Two bands of rows: 8 MB and a little more.
        nf::File file = nf::Grid(1040, 2048, {"chlor_a", NC_FLOAT, {}, std::vector<double>(1040 * 2048, 1.5), {}});
        file.Mode = mode;
        const std::string path = dir.File("bands.nc");
        nf::Write(path, file);
        int asked = 0;
        TReadOptions options;
        // The first question is answered no and later ones yes, so the read is cancelled only if
        // it asks again after it has begun.
        options.Cancelled = [&asked] { return ++asked > 1; };
        EXPECT_TRUE(RefusalOf([&] { ReadProduct(path, options); }).Cancelled);
        EXPECT_GE(asked, 1);
    }
}

TEST(NetCdfIsolation, AGridLargerThanHalfTheAvailableMemoryIsRefusedBeforeItIsRead)
{
    TempDir dir;
    const std::string path = dir.File("huge.nc");
    // Declared, never written: a few kilobytes on disk, 4 TB of cells.
    nf::Write(path, nf::Grid(1000000, 1000000, {"chlor_a", NC_FLOAT, {}, {}, {}}));
    const Refusal refusal = RefusalOf([&] { ReadProduct(path); });
    EXPECT_EQ(refusal.Message, "The variable chlor_a of huge.nc is too large to show: 1000000 x 1000000 cells.");
    // The memory available differs from machine to machine, so only the text before and after that
    // figure is compared.
    EXPECT_EQ(refusal.Reason.rfind("Its cells need 3.6 TiB, more than half of the ", 0), 0u) << refusal.Reason;
    EXPECT_NE(refusal.Reason.find(" of memory available."), std::string::npos) << refusal.Reason;
}
