// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundLoad.h"

#include "CompressedTwin.h"
#include "NetCdfFixture.h"
#include "ProductFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

using namespace quorin;
namespace fs = std::filesystem;

namespace {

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
    fs::remove(twin);
    TRun run;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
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
    TBackgroundLoad load(compressed, {}, std::move(events));
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done; });
    }
    TBackgroundLoad::TResult& result = load.Result();
    EXPECT_FALSE(result.Error);
    EXPECT_FALSE(result.Cancelled);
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
        if (compressed != plain + ".bz2")
            fs::copy_file(plain + ".bz2", compressed, fs::copy_options::overwrite_existing);
        const TRun run = Load(compressed);
        ASSERT_TRUE(run.Product);
        const TBitmap& raster = *run.Product->Raster;
        ASSERT_EQ(raster.Width(), expected.Width());
        ASSERT_EQ(raster.Height(), expected.Height());
        for (int r = 0; r < raster.Height(); ++r)
            ASSERT_EQ(std::memcmp(raster.ScanLine(r), expected.ScanLine(r), std::size_t(raster.Width()) * 3), 0) << "row " << r;

        ASSERT_FALSE(run.Told.empty());
        EXPECT_EQ(run.Told.back().Raster, &raster);
        EXPECT_EQ(run.Told.back().Rows, raster.Height());
        bool during = false, otherRaster = false;
        for (std::size_t i = 0; i < run.Told.size(); ++i) {
            during |= run.Told[i].WhileDecompressing;
            otherRaster |= run.Told[i].Raster != &raster;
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
    TBackgroundLoad load(plain + ".bz2", {}, {});
    TBackgroundLoad::TResult& result = load.Result();
    EXPECT_FALSE(result.Error);
    EXPECT_TRUE(result.Product);
    ASSERT_EQ(result.Notices.size(), 1u);
    EXPECT_EQ(result.Notices[0].first, "Trailing bytes after the compressed data were ignored");
    EXPECT_NE(result.Notices[0].second.find("start no bzip2 stream"), std::string::npos) << result.Notices[0].second;
    fs::remove_all(folder);
}

namespace {

// Where a cancel arrives, told by the events around that point.
enum class TCancelPoint : std::uint8_t {
    DuringDecompression, // a progress report below 100 %
    AfterDecompression,  // the twin is complete and renamed, not read yet
    DuringPainting,      // the first band of rows painted
    AtTheLastRows,       // the last band painted: no question follows
};

struct TCancelledRun {
    bool CancelSent = false;
    TBackgroundLoad::TResult Result;
};

TCancelledRun LoadAndCancel(const std::string& compressed, TCancelPoint point, std::int32_t rows)
{
    std::atomic<TBackgroundLoad*> self{nullptr};
    std::atomic<bool> sent{false};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // The worker may tell before the load is known here: it waits for it.
    const auto cancel = [&] {
        TBackgroundLoad* load = nullptr;
        while (!(load = self.load()))
            std::this_thread::yield();
        if (!sent.exchange(true))
            load->Cancel();
    };
    TBackgroundLoad::TEvents events;
    events.Progress = [&](int percent) {
        if (point == TCancelPoint::DuringDecompression && percent < 100)
            cancel();
    };
    events.Decompressing = [&](bool visible) {
        if (point == TCancelPoint::AfterDecompression && !visible)
            cancel();
    };
    events.RowsReady = [&](std::shared_ptr<const TBitmap>, std::int32_t told) {
        if ((point == TCancelPoint::DuringPainting && told < rows) || (point == TCancelPoint::AtTheLastRows && told == rows))
            cancel();
    };
    events.Finished = [&] {
        const std::lock_guard lock(mutex);
        done = true;
        finished.notify_all();
    };
    TBackgroundLoad load(compressed, {}, std::move(events));
    self = &load;
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done; });
    }
    TCancelledRun run;
    run.Result = std::move(load.Result());
    run.CancelSent = sent;
    return run;
}

} // namespace

// A cancel wins wherever it arrives: no product, and no complaint about a
// product the person no longer wants, also when it arrives after the last
// question the load asks.
TEST(BackgroundLoad, ACancelAtAnyPointEndsWithoutAProduct)
{
    const fs::path folder = fs::temp_directory_path() / ("quorin-bgcancel-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // No grid in the name: rows are painted only by the final read.
    const std::string plain = (folder / "P.L3m_MO_CHL_index").string();
    WritePatternProduct(plain);
    ASSERT_EQ(std::system(("bzip2 -9 -k -f '" + plain + "'").c_str()), 0);
    // A netCDF product cut short, whose read would fail: after a cancel its
    // failure must not be told.
    const std::string damaged = (folder / "cut.nc").string();
    {
        namespace nf = ncfixture;
        nf::File file = nf::Grid(20, 40, {"chlor_a", NC_FLOAT, {}, std::vector<double>(800, 0.5), {}});
        file.Mode = 0;
        nf::Write(damaged, file);
        fs::resize_file(damaged, fs::file_size(damaged) - 64);
        ASSERT_EQ(std::system(("bzip2 -k -f '" + damaged + "'").c_str()), 0);
    }
    struct Case {
        const char* what;
        TCancelPoint point;
        std::string compressed;
        std::int32_t rows; // the product's
        bool twinLeft;     // the decompression completed its twin
    };
    const Case cases[] = {
        {"during the decompression", TCancelPoint::DuringDecompression, plain + ".bz2", 2160, false},
        {"after the decompression, before the read", TCancelPoint::AfterDecompression, damaged + ".bz2", 20, true},
        {"during the painting", TCancelPoint::DuringPainting, plain + ".bz2", 2160, true},
        {"as the last rows are painted", TCancelPoint::AtTheLastRows, plain + ".bz2", 2160, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(TwinPath(c.compressed));
        const TCancelledRun run = LoadAndCancel(c.compressed, c.point, c.rows);
        ASSERT_TRUE(run.CancelSent) << "the load never reached the point";
        EXPECT_TRUE(run.Result.Cancelled);
        EXPECT_EQ(run.Result.Product, nullptr);
        EXPECT_FALSE(run.Result.Error) << "the read's failure is not told after a cancel";
        EXPECT_EQ(run.Result.Problem, "");
        EXPECT_EQ(fs::exists(TwinPath(c.compressed)), c.twinLeft);
    }
    fs::remove_all(folder);
}

// The models of the early rows stay readable and true after the load: each
// holds the product's own cells for its rows and places them where the
// whole product does. Asked for alone, they leave the picture whole.
TEST(BackgroundLoad, PartialModelsHoldTheProductsRowsAndKeepThem)
{
    const fs::path folder = fs::temp_directory_path() / ("quorin-partial-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string plain = (folder / "P.L3m_MO_CHL_index_9km").string();
    WritePatternProduct(plain);
    ASSERT_EQ(std::system(("bzip2 -9 -k -f '" + plain + "'").c_str()), 0);
    RecordingFeedback feedback;
    const std::unique_ptr<TLoadedProduct> reference = OpenAndPaint(plain, feedback);
    fs::remove(plain);

    std::vector<TProductModelPtr> partials;
    const std::unique_ptr<TLoadedProduct> loaded =
        OpenAndPaint(plain + ".bz2", feedback, {}, {}, [&](TProductModelPtr partial) { partials.push_back(partial); });
    ASSERT_FALSE(partials.empty());
    const TProductModel& whole = *reference->Read.Model;
    for (std::size_t i = 0; i < partials.size(); ++i) {
        SCOPED_TRACE(i);
        const TProductModel& partial = *partials[i];
        if (i > 0) {
            EXPECT_GT(partial.Rows, partials[i - 1]->Rows);
        }
        ASSERT_LE(partial.Rows, whole.Rows);
        ASSERT_EQ(partial.Columns, whole.Columns);
        for (const std::int32_t row : {0, partial.Rows / 2, partial.Rows - 1})
            for (const std::int32_t column : {0, 1234, whole.Columns - 1}) {
                ASSERT_EQ(partial.IndexAt(row, column), whole.IndexAt(row, column)) << row << "," << column;
                double lat = 0, lon = 0;
                whole.CellCentre(row, column, lat, lon);
                std::int32_t r = -1, c = -1;
                ASSERT_TRUE(partial.CellAt(lat, lon, r, c));
                EXPECT_EQ(r, row);
                EXPECT_EQ(c, column);
            }
        if (partial.Rows < whole.Rows) {
            double lat = 0, lon = 0;
            whole.CellCentre(partial.Rows, 0, lat, lon);
            std::int32_t r = -1, c = -1;
            EXPECT_FALSE(partial.CellAt(lat, lon, r, c)) << "rows not read yet are outside";
        }
    }
    const TBitmap& expected = *reference->Raster;
    const TBitmap& raster = *loaded->Raster;
    ASSERT_EQ(raster.Height(), expected.Height());
    for (int r = 0; r < raster.Height(); ++r)
        ASSERT_EQ(std::memcmp(raster.ScanLine(r), expected.ScanLine(r), std::size_t(raster.Width()) * 3), 0) << "row " << r;
    fs::remove_all(folder);
}
