/*
 * Loads bzip2-compressed products in the background and checks what is announced on the way as
 * well as what is left at the end. Load runs one TBackgroundLoad whose handlers record each
 * announcement in a TRun under a mutex, until Finished wakes the waiting test. The first test
 * compares such runs, under three file names, with a raster painted from the plain file; the
 * second adds foreign bytes to the archive and reads the notice from the result. The decompressed
 * twin must be absent when a load starts, since its absence marks the rows told during
 * decompression.
 */
#include "BackgroundLoad.h"

#include "CompressedTwin.h"
#include "ProductFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

using namespace quorin;
namespace fs = std::filesystem;

namespace {

// Raster serves only to tell one raster from another by address and is never followed.
struct TAnnouncement {
    const TBitmap* Raster;
    std::int32_t Rows;
    bool WhileDecompressing; // the twin was not there yet
};

struct TRun {
    std::vector<TAnnouncement> Told;
    std::unique_ptr<TLoadedProduct> Product;
};

TRun Load(const std::string& compressed)
{
    const std::string twin = TwinPath(compressed);
    // A twin left by an earlier run would make every announcement look as if it came after
    // decompression.
    fs::remove(twin);
    TRun run;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // Holding every raster also keeps its address from being used again during the load, so
    // different pointers in Told mean different rasters.
    std::vector<std::shared_ptr<const TBitmap>> held; // as a view would hold them
    TBackgroundLoad::TEvents events;
    events.RowsReady = [&](std::shared_ptr<const TBitmap> raster, std::int32_t rows) {
        const std::lock_guard lock(mutex);
        run.Told.push_back({raster.get(), rows, !fs::exists(twin)});
        held.push_back(std::move(raster));
    };
    events.Finished = [&] {
        const std::lock_guard lock(mutex);
        done = true;
        finished.notify_all();
    };
    // Declared after everything the handlers capture by reference, so it is destroyed before them.
    TBackgroundLoad load(compressed, {}, std::move(events));
    {
        std::unique_lock lock(mutex);
        // The predicate covers a load that finishes before the wait begins, as well as spurious
        // wake-ups.
        finished.wait(lock, [&] { return done; });
    }
    TBackgroundLoad::TResult& result = load.Result();
    EXPECT_FALSE(result.Error);
    EXPECT_FALSE(result.Cancelled);
    // The result belongs to load, which ends with this function, so the product is moved out.
    run.Product = std::move(result.Product);
    return run;
}

struct TLoadCase {
    const char* what;
    const char* name;   // of the .bz2
    bool duringDecompression; // rows are shown before the twin is complete
    bool startsAfresh;  // the final read paints a raster of its own
};

} // namespace

// A .bz2 load shows rows as their bytes arrive; whatever the preview
// guessed, the product ends with exactly the raster of a load of the plain
// file, and the rows told never go back within one raster.
TEST(BackgroundLoad, RowsArriveDuringDecompressionAndEndAsThePlainLoad)
{
    // The three archives hold the same bytes and differ only in name, so any difference in
    // behaviour comes from the grid read out of the name.
    const TLoadCase cases[] = {
        {"grid told by the name", "P.L3m_MO_CHL_index_9km.bz2", true, false},
        {"a name with another grid than the product's", "P.L3m_MO_CHL_index_4km.bz2", true, true},
        {"no grid in the name: rows only from the final read", "P.L3m_MO_CHL_index.bz2", false, false},
    };
    const fs::path folder = fs::temp_directory_path() / ("quorin-bgload-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string plain = (folder / "P.L3m_MO_CHL_index_9km").string();
    WritePatternProduct(plain);
    ASSERT_EQ(std::system(("bzip2 -9 -k -f '" + plain + "'").c_str()), 0);
    const std::unique_ptr<TLoadedProduct> reference = [&] {
        RecordingFeedback feedback;
        return OpenAndPaint(plain, feedback);
    }();
    const TBitmap& expected = *reference->Raster;

    for (const TLoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string compressed = (folder / c.name).string();
        // The first case is the archive bzip2 just wrote; copying a file onto itself would be an
        // error.
        if (compressed != plain + ".bz2")
            fs::copy_file(plain + ".bz2", compressed, fs::copy_options::overwrite_existing);
        const TRun run = Load(compressed);
        ASSERT_TRUE(run.Product);
        const TBitmap& raster = *run.Product->Raster;
        ASSERT_EQ(raster.Width(), expected.Width());
        ASSERT_EQ(raster.Height(), expected.Height());
        // Compares three bytes per pixel row by row, leaving out any padding behind a row.
        for (int r = 0; r < raster.Height(); ++r)
            ASSERT_EQ(std::memcmp(raster.ScanLine(r), expected.ScanLine(r), std::size_t(raster.Width()) * 3), 0) << "row " << r;

        ASSERT_FALSE(run.Told.empty());
        EXPECT_EQ(run.Told.back().Raster, &raster);
        EXPECT_EQ(run.Told.back().Rows, raster.Height());
        bool during = false, otherRaster = false;
        for (std::size_t i = 0; i < run.Told.size(); ++i) {
            during |= run.Told[i].WhileDecompressing;
            otherRaster |= run.Told[i].Raster != &raster;
            // The count must rise strictly while the raster stays the same, so a repeated count
            // fails too; it may start over when another raster takes its place.
            if (i > 0 && run.Told[i].Raster == run.Told[i - 1].Raster) {
                EXPECT_GT(run.Told[i].Rows, run.Told[i - 1].Rows) << "announcement " << i;
            }
        }
        EXPECT_EQ(during, c.duringDecompression);
        EXPECT_EQ(otherRaster, c.startsAfresh);
        fs::remove(TwinPath(compressed));
    }
    fs::remove_all(folder);
}

// What a load tells on the way without failing (bytes after a .bz2's data)
// travels in the result, to be shown with the product.
TEST(BackgroundLoad, ANoticeOnTheWayArrivesWithTheProduct)
{
    const fs::path folder = fs::temp_directory_path() / ("quorin-bgnotice-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string plain = (folder / "T").string();
    WriteProduct(plain, 5000);
    ASSERT_EQ(std::system(("bzip2 -k -f '" + plain + "' && printf 'junk' >> '" + plain + ".bz2'").c_str()), 0);
    // With no handlers set, the test counts on Result to return only once the load has ended.
    TBackgroundLoad load(plain + ".bz2", {}, {});
    TBackgroundLoad::TResult& result = load.Result();
    EXPECT_FALSE(result.Error);
    EXPECT_TRUE(result.Product);
    ASSERT_EQ(result.Notices.size(), 1u);
    EXPECT_EQ(result.Notices[0].first, "Trailing bytes after the compressed data were ignored");
    EXPECT_NE(result.Notices[0].second.find("start no bzip2 stream"), std::string::npos) << result.Notices[0].second;
    fs::remove_all(folder);
}
