// SPDX-License-Identifier: GPL-3.0-or-later
#include "CubeFixture.h"
#include "FullDisk.h"
#include "ProductFixture.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace fs = std::filesystem;

namespace {

// Runs the quorin program as a child process and checks what a script would see: the exit status,
// the two output streams and the files left behind. Each test prepares its products in a temporary
// folder, hands the words to RunProgram, which also captures the streams in that folder, and
// compares the result, often over a table of cases. The statuses keep one rule: 2 with the usage
// for arguments that make no sense, 1 with a message for work that failed, 0 otherwise. StartsWith
// lets a case give the error line without spelling out the long usage after it.
bool StartsWith(const std::string& text, const std::string& start)
{
    return text.rfind(start, 0) == 0;
}

// Status is -1 both for a run killed at the deadline and for one that a signal ended; "(blocked)"
// tells the two apart in a failure message.
std::string Describe(const TProgramRun& run)
{
    return "status " + std::to_string(run.Status) + (run.Blocked ? " (blocked)" : "") + "\nstdout:\n" + run.Out +
           "stderr:\n" + run.Errors;
}

} // namespace

TEST(Program, HelpGoesToStandardOutputWithStatusZero)
{
    TempDir dir;
    for (const char* word : {"--help", "-h"}) {
        const TProgramRun run = RunProgram({word}, dir.Path().string());
        EXPECT_EQ(run.Status, 0) << Describe(run);
        EXPECT_TRUE(StartsWith(run.Out, "Usage:\n")) << Describe(run);
        // Help that was asked for is no error, so it must leave standard error empty and can be
        // piped.
        EXPECT_EQ(run.Errors, "");
    }
}

TEST(Program, ArgumentsThatMakeNoSenseGiveTheUsageAndStatusTwo)
{
    TempDir dir;
    struct Case { std::vector<std::string> arguments; std::string error; };
    // None of the products named here is created. Status 2 instead of 1 therefore also shows that
    // the arguments are judged before a product is opened.
    const Case cases[] = {
        {{"--render"}, "quorin: --render takes OUT.png and PRODUCT\n"},
        {{"--render", "out.png"}, "quorin: --render takes OUT.png and PRODUCT\n"},
        {{"--render", "out.png", "a.hdf", "b.hdf"}, "quorin: --render takes OUT.png and PRODUCT\n"},
        {{"--info"}, "quorin: --info takes one PRODUCT\n"},
        {{"--info", "a.hdf", "b.hdf"}, "quorin: --info takes one PRODUCT\n"},
        {{"--info", "a.hdf", "--variable"}, "quorin: --variable needs a variable name\n"},
        {{"--info", "--band", "0", "a.nc"}, "quorin: --band takes a band number from 1 on, not 0\n"},
        {{"--info", "--band", "2.5", "a.nc"}, "quorin: --band takes a band number from 1 on, not 2.5\n"},
        {{"--info", "--wavelength", "-443", "a.nc"}, "quorin: --wavelength takes a wavelength in nm above 0, not -443\n"},
        {{"--info", "--wavelength", "green", "a.nc"}, "quorin: --wavelength takes a wavelength in nm above 0, not green\n"},
        {{"--series", "0,0", "--band", "2", "--wavelength", "443", "a.nc"},
         "quorin: --wavelength and --band both pick the band: give one of them\n"},
        {{"--render", "--colour", "out.png", "a.hdf"}, "quorin: unknown option --colour\n"},
        {{"--bogus"}, "quorin: unknown option --bogus\n"},
        {{"-v"}, "quorin: unknown option -v\n"},
        {{"--render", "--size", "10x0", "out.png", "a.hdf"},
         "quorin: --size takes WIDTHxHEIGHT in whole pixels, each from 1 to 16384\n"},
    };
    for (const Case& c : cases) {
        // Cases such as a lone --info have no second word to show.
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[0] + " " + c.arguments[1] : c.arguments[0]);
        const TProgramRun run = RunProgram(c.arguments, dir.Path().string());
        EXPECT_EQ(run.Status, 2) << Describe(run);
        // The usage must follow the error line directly, so a second complaint between them would
        // fail here.
        EXPECT_TRUE(StartsWith(run.Errors, c.error + "Usage:\n")) << Describe(run);
        EXPECT_EQ(run.Out, "");
    }
}

TEST(Program, RenderAndInfoExitZeroOnSuccessAndOneWithTheMessageOnStandardError)
{
    TempDir dir;
    const std::string good = dir.File("good.hdf");
    // The size given to WriteProduct decides which grid the product has; one byte above
    // SmallThreshold makes a 9 km product.
    WriteProduct(good, SmallThreshold + 1);
    const std::string marker = dir.File("marker.hdf");
    // The third argument is the word the header holds at byte 28. A whole product carries 2502, so
    // 2501 is refused for that word alone and not for its size.
    WriteProduct(marker, SmallThreshold + 1, 2501);
    const std::string missing = dir.File("missing.hdf");
    const std::string png = dir.File("out.png");
    struct Case { std::vector<std::string> arguments; int status; std::string errors; std::string out; };
    // The failures are tried with both commands, which have to give the same message for the same
    // file.
    const Case cases[] = {
        {{"--info", good}, 0, "", "File: good.hdf\nFormat: raw L3m\n"},
        {{"--render", png, good}, 0, "", ""},
        {{"--info", marker}, 1, "Unexpected data format\nThis is not a Level-3 mapped product, or its header is damaged. The word at byte 28 reads 2501, not 2502.\n", ""},
        {{"--render", png, marker}, 1, "Unexpected data format\nThis is not a Level-3 mapped product, or its header is damaged. The word at byte 28 reads 2501, not 2502.\n", ""},
        {{"--info", missing}, 1, "Could not open file " + missing + "\nNo such file or directory\n", ""},
        {{"--render", png, missing}, 1, "Could not open file " + missing + "\nNo such file or directory\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
        // Takes away the picture of an earlier case, so that the check below sees only this run's
        // work. Removing a file that is not there is no error for fs::remove.
        fs::remove(png);
        const TProgramRun run = RunProgram(c.arguments, dir.Path().string());
        EXPECT_EQ(run.Status, c.status) << Describe(run);
        EXPECT_EQ(run.Errors, c.errors);
        EXPECT_TRUE(StartsWith(run.Out, c.out)) << run.Out;
        if (c.arguments[0] == "--render") {
            // The picture exists exactly when the status is 0: a failed render must not leave an
            // empty or partial file.
            EXPECT_EQ(fs::exists(png), c.status == 0);
        }
    }
}

// A comparison's arguments that make no sense give status 2 and the usage;
// a product that cannot be read or compared, 1 and the message.
TEST(Program, InfoComparesTwoProductsAndExitsAsItsArgumentsAndProductsAllow)
{
    TempDir dir;
    // Index products of 0.01 everywhere, on the 9 km and the 4 km grid.
    const std::string nineKm = dir.File("nine.hdf");
    WriteProduct(nineKm, SmallThreshold + 1);
    const std::string fourKm = dir.File("four.hdf");
    // A size above LargeThreshold gives the 4 km grid, so the first comparison below has to bring
    // two grids together.
    WriteProduct(fourKm, LargeThreshold + 1);
    const std::string missing = dir.File("missing.hdf");
    struct Case { std::vector<std::string> arguments; int status; std::string errors; std::string out; };
    // The count 9331200 is 2160 x 4320, the 9 km grid of the product, although the other product
    // is finer. Both hold 0.01 everywhere, so the log-ratio is 0, the ratio 1, and the correlation
    // nan because neither side varies. The cases also place --compare and --operation in either
    // order and before or after the product.
    const std::vector<Case> cases = {
        {{"--info", "--compare", fourKm, nineKm}, 0, "",
         "Compared with: four.hdf\nOperation: log-ratio\nCompared cells: 9331200\nMean difference: 0\nMedian ratio: 1\n"
         "Bias: 1\nMean absolute error: 1\nCorrelation of log10 values: nan\n"},
        {{"--info", "--operation", "percent", "--compare", nineKm, nineKm}, 0, "", "Operation: percent\nCompared cells: 9331200\n"},
        {{"--info", "--compare", fourKm, "--operation", "sum", nineKm}, 2,
         "quorin: unknown operation sum (one of: difference, ratio, log-ratio, percent)\nUsage:\n", ""},
        {{"--info", "--operation", "ratio", nineKm}, 2, "quorin: --operation needs --compare OTHER\nUsage:\n", ""},
        {{"--info", nineKm, "--compare"}, 2, "quorin: --compare needs the product to compare with\nUsage:\n", ""},
        {{"--series", "1,2", "--compare", fourKm, nineKm}, 2, "quorin: --compare is an option of --render or --info\nUsage:\n", ""},
        {{"--info", "--compare", missing, nineKm}, 1, "Could not open file " + missing + "\nNo such file or directory\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
        const TProgramRun run = RunProgram(c.arguments, dir.Path().string());
        EXPECT_EQ(run.Status, c.status) << Describe(run);
        EXPECT_TRUE(StartsWith(run.Errors, c.errors)) << Describe(run);
        // A success is searched for its lines anywhere in the report; a failure must print nothing
        // on standard output.
        if (c.status == 0)
            EXPECT_NE(run.Out.find(c.out), std::string::npos) << run.Out;
        else
            EXPECT_EQ(run.Out, "");
    }
}

// A region that is not four numbers within the globe's bounds, or whose
// south lies north of its north, gives status 2 and the usage; a region
// without a cell is no error.
TEST(Program, InfoTakesARegionOfFourNumbersWithinTheGlobe)
{
    TempDir dir;
    const std::string product = dir.File("nine.hdf");
    WriteProduct(product, SmallThreshold + 1);
    // One text serves all refusals of the value, whether its form or its range is wrong; only a
    // missing value has its own message.
    const std::string refused = "quorin: --region takes WEST,SOUTH,EAST,NORTH in degrees, longitudes within "
                                "-180..360, latitudes within -90..90, SOUTH not above NORTH\nUsage:\n";
    struct Case { std::vector<std::string> arguments; int status; std::string errors; std::string out; };
    // A 9 km cell is 360/4320 = 1/12 degree, so 20 by 20 degrees hold 240 x 240 = 57600 cells.
    // West 170 with east -170 crosses the date line and equals 170 to 190. The range -180..360
    // goes round more than once, yet each cell counts once. Cell centres lie 1/24 degree from the
    // cell's edge, so the box from 10.01 to 10.02 holds none. Among the refused values, the
    // leading space, 0x1 and nan are forms that strtod would accept.
    const std::vector<Case> cases = {
        {{"--info", "--region", "170,-10,-170,10", product}, 0, "", "Region: 170, -10, -170, 10\nCells: 57600\n"},
        {{"--info", "--region", "170,-10,190,10", product}, 0, "", "Region: 170, -10, 190, 10\nCells: 57600\n"},
        {{"--info", "--region", "-180,-90,360,90", product}, 0, "", "Cells: 9331200\n"},
        {{"--info", "--region", "10.01,0.01,10.02,0.02", product}, 0, "", "Cells: 0\nValid cells: 0\nFill cells: 0\n"},
        {{"--info", "--region", "1,2,3", product}, 2, refused, ""},
        {{"--info", "--region", "1,2,3,4,5", product}, 2, refused, ""},
        {{"--info", "--region", "1,2,,4", product}, 2, refused, ""},
        {{"--info", "--region", "a,b,c,d", product}, 2, refused, ""},
        {{"--info", "--region", "1, 2,3,4", product}, 2, refused, ""},
        {{"--info", "--region", "0x1,2,3,4", product}, 2, refused, ""},
        {{"--info", "--region", "-180.5,0,10,10", product}, 2, refused, ""},
        {{"--info", "--region", "0,0,360.5,10", product}, 2, refused, ""},
        {{"--info", "--region", "0,-90.5,10,0", product}, 2, refused, ""},
        {{"--info", "--region", "0,0,10,91", product}, 2, refused, ""},
        {{"--info", "--region", "0,10,10,5", product}, 2, refused, ""},
        {{"--info", "--region", "nan,0,10,10", product}, 2, refused, ""},
        {{"--info", product, "--region"}, 2, "quorin: --region needs WEST,SOUTH,EAST,NORTH\nUsage:\n", ""},
        {{"--render", "out.png", "--region", "0,0,10,10", product}, 2, "quorin: --region is an option of --info\nUsage:\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + " " + c.arguments[2]);
        const TProgramRun run = RunProgram(c.arguments, dir.Path().string());
        EXPECT_EQ(run.Status, c.status) << Describe(run);
        EXPECT_TRUE(StartsWith(run.Errors, c.errors)) << Describe(run);
        if (c.status == 0)
            EXPECT_NE(run.Out.find(c.out), std::string::npos) << run.Out;
        else
            EXPECT_EQ(run.Out, "");
    }
}

// Options that make sense but change nothing for this view or product are
// named on standard error; the command still does its work.
TEST(Program, OptionsWithoutEffectAreNamedAndTheCommandGoesOn)
{
    TempDir dir;
    const std::string raw = dir.File("raw.hdf");
    WriteProduct(raw, SmallThreshold + 1);
    const std::string png = dir.File("out.png");
    struct Case { std::vector<std::string> arguments; std::string errors; };
    // The note depends on the view finally chosen, so --span is given both before and after
    // --projection. The globe and the default view use the span and stay silent. The small --size
    // only keeps the renders quick.
    const Case cases[] = {
        {{"--render", png, "--projection", "mercator", "--span", "30", "--size", "64x32", raw},
         "quorin: --span has no effect in the Mercator view\n"},
        {{"--render", png, "--span", "30", "--projection", "lambert", "--size", "64x32", raw},
         "quorin: --span has no effect in the Lambert conic view\n"},
        {{"--render", png, "--projection", "van-der-grinten", "--span", "30", "--size", "64x32", raw},
         "quorin: --span has no effect in the Van der Grinten view\n"},
        {{"--render", png, "--projection", "globe", "--span", "30", "--size", "64x32", raw}, ""},
        {{"--render", png, "--span", "30", "--size", "64x32", raw}, ""},
        {{"--render", png, "--projection", "mercator", "--size", "64x32", raw}, ""},
        {{"--render", png, "--variable", "sst", "--size", "64x32", raw}, "quorin: --variable has no effect on a raw L3m product\n"},
        {{"--info", "--variable", "chlor_a", raw}, "quorin: --variable has no effect on a raw L3m product\n"},
        {{"--info", raw}, ""},
    };
    for (const Case& c : cases) {
        // The cases differ in late words, so the trace shows the whole command line.
        std::string words;
        for (const std::string& word : c.arguments)
            words += word + " ";
        SCOPED_TRACE(words);
        fs::remove(png);
        const TProgramRun run = RunProgram(c.arguments, dir.Path().string());
        EXPECT_EQ(run.Status, 0) << Describe(run);
        // Compared whole: the note must be the only line, and cases without one must be silent.
        EXPECT_EQ(run.Errors, c.errors);
        if (c.arguments[0] == "--render") {
            EXPECT_TRUE(fs::exists(png));
        }
    }
}

TEST(Program, TheWindowWithoutADisplaySaysSoAndExitsOne)
{
    TempDir dir;
    const std::string good = dir.File("good.hdf");
    WriteProduct(good, SmallThreshold + 1);
    TProgramOptions headless;
    // Qt finds a display through the first two variables, and the third could choose a platform
    // that needs none. All three have to go, or the result would depend on where the tests run.
    headless.Unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    // Once with no product and once with a good one: the missing display is reported either way.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{good}}) {
        const TProgramRun run = RunProgram(arguments, dir.Path().string(), headless);
        EXPECT_EQ(run.Status, 1) << Describe(run);
        EXPECT_TRUE(StartsWith(run.Errors, "quorin: no display found.")) << Describe(run);
        EXPECT_NE(run.Errors.find("quorin --render OUT.png PRODUCT"), std::string::npos);
    }
}

TEST(Program, FilesThatAreNotRegularAreRefusedAtOnce)
{
    TempDir dir;
    // Opening a FIFO for reading waits until somebody opens it for writing, and nobody does here.
    // A program that opens first and looks at the file's type later would hang.
    const std::string fifo = dir.File("fifo.hdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifoBz2 = dir.File("fifo.bz2");
    ASSERT_EQ(::mkfifo(fifoBz2.c_str(), 0600), 0);
    const std::string socketPath = dir.File("socket.hdf");
    // bind alone creates the socket's file; nothing ever listens or connects.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The structure starts out zeroed and the copy stops one byte short, so the path always ends
    // in a zero.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Half the usual deadline: a run that hangs is killed after 30 seconds and shows up as
    // Blocked.
    TProgramOptions quick;
    quick.Deadline = std::chrono::seconds(30);
    struct Case { std::string product; std::string errors; };
    // /dev/null would read as an empty file and /dev/zero without end, so the type has to be
    // checked before the contents. The .bz2 name goes through the decompression, which puts its
    // own line before the same reason.
    const Case cases[] = {
        {fifo, "\"" + fifo + "\" is not a regular file\n"},
        {"/dev/null", "\"/dev/null\" is not a regular file\n"},
        {"/dev/zero", "\"/dev/zero\" is not a regular file\n"},
        {socketPath, "\"" + socketPath + "\" is not a regular file\n"},
        {fifoBz2, "Error with file:  " + fifoBz2 + "\n\"" + fifoBz2 + "\" is not a regular file\n"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--info", c.product}, std::vector<std::string>{"--render", dir.File("out.png"), c.product}}) {
            SCOPED_TRACE(arguments[0] + " " + c.product);
            const TProgramRun run = RunProgram(arguments, dir.Path().string(), quick);
            EXPECT_FALSE(run.Blocked);
            EXPECT_EQ(run.Status, 1) << Describe(run);
            EXPECT_EQ(run.Errors, c.errors);
        }
    }
    ::close(listener);
}

// Tests run as root, whom permissions do not stop: the program then runs as
// the unprivileged user "nobody".
TEST(Program, AnUnreadableProductNamesPermissionDenied)
{
    TempDir dir;
    TProgramOptions options;
    // Changes the options only in a root run; otherwise the program runs as the user who runs the
    // tests.
    if (!UnprivilegedWhenRoot(options))
        GTEST_SKIP() << "no user \"nobody\" to run the program as";
    // The folder is open to all, so that only the files' own modes stop the reader.
    fs::permissions(dir.Path(), fs::perms::all);
    const std::string locked = dir.File("locked.hdf");
    WriteProduct(locked, SmallThreshold + 1);
    const std::string lockedBz2 = dir.File("locked.bz2");
    // Only the first bytes of a bzip2 file. That is enough, since the case is about opening it and
    // not about what it holds.
    std::ofstream(lockedBz2) << "BZh9";
    // In a root run the files belong to root and the program is "nobody", so mode 0600 shuts it
    // out while the test can still remove them.
    for (const std::string& path : {locked, lockedBz2})
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    struct Case { std::vector<std::string> arguments; std::string errors; };
    const std::string png = dir.File("out.png");
    const Case cases[] = {
        {{"--info", locked}, "Could not open file " + locked + "\nPermission denied\n"},
        {{"--render", png, locked}, "Could not open file " + locked + "\nPermission denied\n"},
        {{"--info", lockedBz2}, "Error with file:  " + lockedBz2 + "\nCannot open file " + lockedBz2 + ": Permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
        const TProgramRun run = RunProgram(c.arguments, dir.Path().string(), options);
        EXPECT_EQ(run.Status, 1) << Describe(run);
        EXPECT_EQ(run.Errors, c.errors);
    }
    // The twin of locked.bz2 would be locked.hdf4; a decompression that never started must not
    // leave one.
    EXPECT_FALSE(fs::exists(dir.File("locked.hdf4")));
}

TEST(Program, AFullDiskDuringTheDecompressionGivesItsCauseAndARetryWorks)
{
    TempDir dir;
    const std::string plain = dir.File("full");
    // Cells that do not repeat, so that the twin outgrows the limit early.
    std::vector<std::uint8_t> cells;
    // A simple generator with a fixed seed gives the same bytes in every run. The unsigned
    // arithmetic wraps by definition, and the upper 16 bits are taken because the low bits of such
    // a generator repeat quickly.
    std::uint32_t state = 1;
    // 400000 cells of two bytes are 800000 bytes, four times the limit set below.
    for (int i = 0; i < 400000; ++i) {
        state = state * 1664525u + 1013904223u;
        AppendBigEndian16(cells, std::uint16_t(state >> 16));
    }
    WriteProduct(plain, SmallThreshold + 1, 2502, cells);
    // bzip2 replaces the plain file by full.bz2, so the program has only the compressed one to
    // read.
    ASSERT_EQ(std::system(("bzip2 -1 '" + plain + "'").c_str()), 0);
    const std::string compressed = plain + ".bz2";
    TProgramOptions full;
    full.FileSizeLimit = 200000;
    const TProgramRun run = RunProgram({"--info", compressed}, dir.Path().string(), full);
    EXPECT_EQ(run.Status, 1) << Describe(run);
    // RunProgram ignores SIGXFSZ in the child, so passing the limit comes back as a failed write
    // with this reason instead of ending the program.
    EXPECT_EQ(run.Errors, "Error with file:  " + compressed + "\nStream write error: File too large\n");
    // The part of the twin already written must be gone before the retry.
    EXPECT_FALSE(fs::exists(plain + ".hdf4"));

    // The same command without the limit. It shows that the failure left nothing in the way, and
    // that the twin stays after a success.
    const TProgramRun retry = RunProgram({"--info", compressed}, dir.Path().string());
    EXPECT_EQ(retry.Status, 0) << Describe(retry);
    EXPECT_TRUE(fs::exists(plain + ".hdf4"));
}

// netCDF-4 files whose damage crashes the HDF5 library (made by
// tests/formats/fixtures/make-damaged-netcdf4.py): the helper that reads
// them crashes, the program reports it.
TEST(Program, DamageThatCrashesTheNetCdfLibraryGivesItsMessageAndStatusOne)
{
    TempDir dir;
    const std::string fixtures = std::string(QUORIN_SOURCE_DIR) + "/tests/formats/fixtures/";
    for (const char* name : {"btree-self-level1.nc", "btree-self-level2.nc", "heap-size-flipped.nc"}) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--info", fixtures + name}, std::vector<std::string>{"--render", dir.File("out.png"), fixtures + name}}) {
            SCOPED_TRACE(arguments[0] + " " + name);
            const TProgramRun run = RunProgram(arguments, dir.Path().string());
            // RunProgram would give -1 had the program itself died of the signal. Status 1 shows
            // that the crash stayed in the helper.
            EXPECT_EQ(run.Status, 1) << Describe(run);
#ifdef QUORIN_SANITIZED
            // The helper's own sanitizers catch the library's fault first.
            EXPECT_EQ(run.Errors.rfind("The file is damaged: the netCDF library crashed (", 0), 0u) << run.Errors;
#else
            // Signal 11 is SIGSEGV on Linux, and the second line is the system's name for it.
            EXPECT_EQ(run.Errors, "The file is damaged: the netCDF library crashed (signal 11)\nSegmentation fault\n");
#endif
        }
    }
}

// An output that is the product itself, under any name, is refused.
TEST(Program, RenderRefusesToWriteOverTheProductUnderAnyName)
{
    TempDir dir;
    const std::string product = dir.File("product.hdf");
    WriteProduct(product, SmallThreshold + 1, 2502, std::vector<std::uint8_t>(64, 7));
    const std::string before = ReadWhole(product);
    // A hard link has a path of its own that resolves to nothing else, so only the file's identity
    // shows it is the product. The symbolic link is found by following it; its relative target is
    // looked up in the link's own folder.
    fs::create_hard_link(product, dir.File("hard.hdf"));
    fs::create_symlink("product.hdf", dir.File("soft.hdf"));
    for (const std::string& output : {product, dir.File("hard.hdf"), dir.File("soft.hdf")}) {
        SCOPED_TRACE(output);
        const TProgramRun run = RunProgram({"--render", output, product}, dir.Path().string());
        EXPECT_EQ(run.Status, 1) << Describe(run);
        // The message gives the output under the name the user typed and the product under its
        // own.
        EXPECT_EQ(run.Errors, "Cannot write " + output + "\nIt is the product " + product + " itself\n");
        EXPECT_TRUE(ReadWhole(product) == before) << "the product is left as it was";
    }
}

// A write that fails leaves the picture of an earlier render whole, no
// temporary file beside it, and gives the system's reason.
TEST(Program, AFailedRenderKeepsTheOldPictureAndGivesTheReason)
{
    TempDir dir;
    // Readable by all: the unprivileged run must still read the product.
    fs::permissions(dir.Path(), fs::perms::all);
    const std::string product = dir.File("product-9km.hdf");
    WriteProduct(product, SmallThreshold + 1);
    // Such a disk may not be available to every test run; Mounted tells whether it is, and the
    // case is passed over when it is not.
    TSmallDisk disk("64k");
    const bool root = ::geteuid() == 0;
    // Each case is one way to make the second render fail: the folder to write in, the reason
    // expected, and the options for that run alone.
    struct Case {
        const char* name;
        std::string folder; // "" when this run cannot set it up
        std::string reason;
        TProgramOptions options;
        bool locked = false; // the folder taken read-only for the second render
    };
    std::vector<Case> cases;
    {
        const fs::path locked = dir.Path() / "locked";
        fs::create_directory(locked);
        Case c{"a folder the user may not write to", locked.string(), "Permission denied", {}, true};
        if (root) {
            // Root's writes are not stopped by permissions: the program runs as "nobody".
            const passwd* nobody = ::getpwnam("nobody");
            // Without a user "nobody" the folder is emptied, which makes the loop pass over the
            // case; the zero ids set below are then never used.
            c.folder = nobody ? c.folder : "";
            c.options.SwitchUser = true;
            c.options.User = nobody ? nobody->pw_uid : 0;
            c.options.Group = nobody ? nobody->pw_gid : 0;
        }
        cases.push_back(c);
    }
    cases.push_back({"a full disk", disk.Mounted() ? disk.Path().string() : "", "No space left on device", {}});
    {
        const fs::path limited = dir.Path() / "limited";
        fs::create_directory(limited);
        Case c{"a file size limit", limited.string(), "File too large", {}};
        // 64 KiB, 65536 bytes, for each file the program writes.
        c.options.FileSizeLimit = 64 << 10;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only this case is passed over. GTEST_SKIP would leave the test and lose the cases after
        // it.
        if (c.folder.empty()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": this run cannot set it up\n";
            continue;
        }
        const std::string png = c.folder + "/out.png";
        // The earlier picture is made without the case's options and before the folder is locked,
        // so it has to succeed. At 64 by 48 pixels it stays well below both the small disk and the
        // size limit.
        const TProgramRun small = RunProgram({"--render", png, "--size", "64x48", product}, dir.Path().string());
        ASSERT_EQ(small.Status, 0) << Describe(small);
        const std::string old = ReadWhole(png);
        if (c.locked)
            fs::permissions(c.folder, fs::perms(0555));
        // Nine million pixels make a picture far larger than 64 KiB, so the write fails on the way
        // and not at its start.
        const TProgramRun run = RunProgram({"--render", png, "--projection", "globe", "--size", "3000x3000", product},
                                           dir.Path().string(), c.options);
        // Write permission comes back before the checks, so that the folder can be cleaned up
        // whatever they find.
        fs::permissions(c.folder, fs::perms(0755));
        EXPECT_EQ(run.Status, 1) << Describe(run);
        EXPECT_EQ(run.Errors, "Cannot write " + png + "\n" + c.reason + "\n");
        // Compared with == inside EXPECT_TRUE, so a failure does not print two binary pictures.
        EXPECT_TRUE(ReadWhole(png) == old) << "the old picture is left whole";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(c.folder))
            names.push_back(entry.path().filename().string());
        // The listing must hold out.png alone, which also catches a temporary under a name the
        // test does not know.
        EXPECT_EQ(names, std::vector<std::string>{"out.png"}) << "no temporary is left";
    }
}

// A .bz2 in a folder the program cannot write is read through a twin in the
// cache, which --info names. Tests run as root, whom permissions do not
// stop: the program then runs as "nobody".
TEST(Program, InfoOfAProductInAReadOnlyFolderNamesItsCachedTwin)
{
    TempDir dir, cacheHome;
    TProgramOptions options;
    if (!UnprivilegedWhenRoot(options))
        GTEST_SKIP() << "no user \"nobody\" to run the program as";
    const std::string product = dir.File("index.hdf");
    WriteProduct(product, SmallThreshold + 1);
    // bzip2 replaces index.hdf by index.hdf.bz2, which needs a writable folder, so this comes
    // before the permissions are taken away.
    ASSERT_EQ(std::system(("bzip2 '" + product + "'").c_str()), 0);
    fs::permissions(dir.Path(), fs::perms(0555));
    // "nobody" must be able to create the twin's folders inside the cache.
    fs::permissions(cacheHome.Path(), fs::perms::all);
    const char* former = std::getenv("XDG_CACHE_HOME");
    // The text is copied because setenv may invalidate what getenv returned; afterwards the
    // pointer serves only to tell a variable that was set from one that was not.
    const std::string kept = former ? former : "";
    ::setenv("XDG_CACHE_HOME", cacheHome.Path().c_str(), 1);
    const TProgramRun run = RunProgram({"--info", product + ".bz2"}, dir.Path().string(), options);
    // RunProgram passes on this process's environment, so the variable had to be changed here. It
    // is put back at once, before a check can fail, or later tests would use this cache.
    former ? ::setenv("XDG_CACHE_HOME", kept.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
    fs::permissions(dir.Path(), fs::perms(0755));
    EXPECT_EQ(run.Status, 0) << Describe(run);
    // Only the start of the twin's name is fixed here; what follows the ~ is left open.
    EXPECT_NE(run.Out.find("\nTwin: " + cacheHome.File("quorin/twins/index.hdf~")), std::string::npos) << Describe(run);
    // A twin beside the product would have had this name.
    EXPECT_FALSE(fs::exists(product + ".hdf4"));
}

TEST(Program, SeriesArgumentsThatMakeNoSenseGiveTheUsageAndStatusTwo)
{
    TempDir dir;
    const std::string product = dir.File("A2003001.L3m_DAY_CHL_chlor_a_9km");
    WriteProduct(product, SmallThreshold + 1);
    // The longitude ends at 180 here, while --region goes on to 360.
    const std::string point = "quorin: --series takes LON,LAT in degrees, the longitude within -180..180 and the "
                              "latitude within -90..90\n";
    const std::string count = "quorin: --series takes LON,LAT and a FOLDER or one or more PRODUCTs\n";
    struct Case { std::vector<std::string> arguments; std::string error; };
    // The first two cases lack products and get the message about the count. The others have a
    // product, so the point itself is judged: just outside each bound, a single number, a wrong
    // separator and a hexadecimal number.
    const std::vector<Case> cases = {
        {{"--series"}, count},
        {{"--series", "10,20"}, count},
        {{"--series", "180.5,0", product}, point},
        {{"--series", "-181,0", product}, point},
        {{"--series", "0,90.01", product}, point},
        {{"--series", "0,-91", product}, point},
        {{"--series", "10", product}, point},
        {{"--series", "10;20", product}, point},
        {{"--series", "0x10,20", product}, point},
        {{"--series", "10,20", product, "--graticule"}, "quorin: --graticule is an option of --render\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : c.arguments[0]);
        const TProgramRun run = RunProgram(c.arguments, dir.Path().string());
        EXPECT_EQ(run.Status, 2) << Describe(run);
        EXPECT_TRUE(StartsWith(run.Errors, c.error + "Usage:\n")) << Describe(run);
        EXPECT_EQ(run.Out, "");
    }
}

// Through the program: the CSV on standard output, the failure on standard
// error and no progress line when standard error is no terminal.
TEST(Program, SeriesWritesCsvAndExitsZeroWithARow)
{
    TempDir dir;
    const fs::path folder = dir.Path() / "products";
    fs::create_directory(folder);
    // The date comes from the name: A2003001 is day 1 of 2003, which gives the row's times from
    // 2003-01-01T00:00:00Z to 23:59:59Z.
    const std::string product = (folder / "A2003001.L3m_DAY_CHL_chlor_a_9km").string();
    WriteProduct(product, FloatSmallGridSize);
    const std::string small = (folder / "A2003002.L3m_DAY_CHL_chlor_a_9km").string();
    // 4000 bytes are too few for a product, so this file fails while the other gives its row.
    WriteProduct(small, 4000);
    // The point is the grid's south-west corner. The nearest cell's centre lies half a cell, 1/24
    // degree, inside it, which gives -89.9583333 and -179.958333 in the row.
    const TProgramRun run = RunProgram({"--series", "-180,-90", folder.string()}, dir.Path().string());
    // One row is enough for status 0, although a product of the folder failed.
    EXPECT_EQ(run.Status, 0) << Describe(run);
    EXPECT_EQ(run.Out, "time_start,time_end,file,latitude,longitude,value\n"
                       "2003-01-01T00:00:00Z,2003-01-01T23:59:59Z," + product + ",-89.9583333,-179.958333,0\n");
    EXPECT_NE(run.Errors.find(small), std::string::npos) << Describe(run);
    // A progress line is redrawn with a carriage return, so none may appear when standard error
    // goes to a file.
    EXPECT_EQ(run.Errors.find('\r'), std::string::npos) << Describe(run);
}

// Through the program: the animation is written, the failure named, no
// progress line drawn off a terminal; arguments that make no sense give the
// usage and status 2.
TEST(Program, AnimateWritesItsFramesAndRefusesWhatMakesNoSense)
{
    TempDir dir;
    const fs::path folder = dir.Path() / "products";
    fs::create_directory(folder);
    WriteProduct((folder / "A2003001.L3m_DAY_CHL_chlor_a_9km").string(), FloatSmallGridSize);
    const std::string small = (folder / "A2003002.L3m_DAY_CHL_chlor_a_9km").string();
    WriteProduct(small, 4000);
    const std::string gif = dir.File("out.gif");
    struct Case { std::vector<std::string> arguments; int status; std::string errors; };
    // The first case succeeds with the one readable frame and still names the 4000-byte file. The
    // next two are refused for the output, an odd width of 63 for .webm and the unknown ending
    // .avi, and the last because --fps belongs to another command.
    const std::vector<Case> cases = {
        {{"--animate", gif, "--size", "64x48", folder.string()}, 0, small},
        {{"--animate", dir.File("out.webm"), "--size", "63x48", folder.string()}, 2,
         "quorin: a .webm animation's sizes must be even, not 63x48\nUsage:\n"},
        {{"--animate", dir.File("out.avi"), folder.string()}, 2,
         "quorin: --animate writes a .gif, .webm or .mp4 file, not " + dir.File("out.avi") + "\nUsage:\n"},
        {{"--info", "--fps", "10", folder.string()}, 2, "quorin: --fps is an option of --animate\nUsage:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const TProgramRun run = RunProgram(c.arguments, dir.Path().string());
        EXPECT_EQ(run.Status, c.status) << Describe(run);
        // Searched for anywhere, since in the first case the file's path stands inside a longer
        // message.
        EXPECT_NE(run.Errors.find(c.errors), std::string::npos) << Describe(run);
        EXPECT_EQ(run.Errors.find('\r'), std::string::npos) << Describe(run);
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_TRUE(fs::exists(gif));
}

// A composite whose writing fails leaves an older composite whole, no
// temporary beside it, and says why.
TEST(Program, AFailedCompositeKeepsTheOldFileAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string product = dir.File("A2003001.L3m_DAY_CHL_chlor_a_9km");
    std::vector<std::uint8_t> cells;
    std::uint32_t state = 1;
    for (int i = 0; i < 2160 * 4320; ++i) {
        state = state * 1664525u + 1013904223u;
        // The shift keeps 24 bits, which a float holds exactly, and the division by 2^24 brings
        // them into 0 up to but not including 1. Such noise hardly compresses, so the composite of
        // 9331200 cells is sure to pass the limit of 64 KiB.
        AppendBigEndianFloat(cells, float(state >> 8) / float(1 << 24));
    }
    WriteProduct(product, FloatSmallGridSize, 2502, cells);
    const fs::path out = dir.Path() / "out";
    fs::create_directory(out);
    const std::string composite = (out / "mean.nc").string();
    // Plain text stands in for the older composite, so any change to it shows at once.
    std::ofstream(composite) << "older";
    TProgramOptions limited;
    limited.FileSizeLimit = 64 << 10;
    const TProgramRun run = RunProgram({"--composite", composite, "--method", "mean", product}, dir.Path().string(), limited);
    EXPECT_EQ(run.Status, 1) << Describe(run);
    // The reason on the lines after this one is left open.
    EXPECT_TRUE(StartsWith(run.Errors, "Cannot write " + composite + "\n")) << Describe(run);
    EXPECT_EQ(ReadWhole(composite), "older");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"mean.nc"}) << "no temporary is left";

    const TProgramRun again = RunProgram({"--composite", composite, "--method", "mean", product}, dir.Path().string());
    EXPECT_EQ(again.Status, 0) << Describe(again);
    // These four bytes begin the HDF5 signature, and netCDF-4 files are HDF5 files. The escape
    // ends before the H, which is no hexadecimal digit.
    EXPECT_TRUE(StartsWith(ReadWhole(composite), "\x89HDF")) << "a netCDF-4 file in the old one's place";
}

// Every command that reads a product reads the band asked, and a band the
// product does not have fails as other reads do, with status 1.
TEST(Program, CommandsReadTheBandAskedOfACube)
{
    namespace cube = ncfixture::cube;
    TempDir dir;
    const fs::path folder = dir.Path() / "cubes";
    fs::create_directory(folder);
    const std::string june = (folder / "PACE_OCI.20240601_20240630.L3m.MO.RRS.V3_1.Rrs.4km.nc").string();
    const std::string july = (folder / "PACE_OCI.20240701_20240731.L3m.MO.RRS.V3_1.Rrs.4km.NRT.nc").string();
    // The two months store the band axis at opposite ends, so the same cell and band must give the
    // same value whatever the order.
    ncfixture::Write(june, cube::Cube(cube::TOrder::BandLast));
    ncfixture::Write(july, cube::Cube(cube::TOrder::BandFirst));
    // Row 2, column 3 of the cube: 47.5 N, 26.5 W; band 3 is 442 nm.
    char value[32];
    // Stored counts bands from 0 and the options count from 1, so index 2 is band 3. Nine
    // significant digits identify a float exactly, and the CSV has to print the same digits.
    std::snprintf(value, sizeof value, "%.9g", double(cube::Unpacked(cube::Stored(2, 3, 2))));
    // There is no band at 440 nm; the request has to find the one at 442.
    const TProgramRun series = RunProgram({"--series", "-26.5,47.5", "--wavelength", "440", folder.string()}, dir.Path().string());
    EXPECT_EQ(series.Status, 0) << Describe(series);
    for (const std::string& product : {june, july})
        EXPECT_NE(series.Out.find(product + ",47.5,-26.5," + value + "\n"), std::string::npos) << Describe(series);

    const std::string png = dir.File("out.png");
    // Band 7 is the last of the cube's seven, and band 8 below is the first past the end.
    const TProgramRun render = RunProgram({"--render", png, "--band", "7", "--size", "64x32", june}, dir.Path().string());
    EXPECT_EQ(render.Status, 0) << Describe(render);
    EXPECT_TRUE(fs::exists(png));

    const TProgramRun past = RunProgram({"--info", "--band", "8", july}, dir.Path().string());
    // The number 8 makes sense as an argument; only the opened product shows that it has no such
    // band, hence status 1 and not 2.
    EXPECT_EQ(past.Status, 1) << Describe(past);
    EXPECT_NE(past.Errors.find("There is no band 8 of Rrs in " + fs::path(july).filename().string() + ": it has 7 bands."),
              std::string::npos)
        << Describe(past);
}
