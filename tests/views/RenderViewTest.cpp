// SPDX-License-Identifier: GPL-3.0-or-later
// The one drawing call keeps no state: views of several models drawn at
// once on several threads are the pictures each gives alone.
#include "RenderView.h"

#include "ProductModel.h"
#include "ZelCartography.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace quorin;

namespace {

// A global float model, 4 cells a degree, whose pattern depends on `seed`;
// a log-scaled variable with a display range, so that each model brings
// colours of its own.
struct TSeededModel {
    // The seed shifts the pattern, picks the scale and sets the display range, so the same seed
    // gives the same model again and different seeds give different cells.
    explicit TSeededModel(int seed)
    {
        model.Rows = 720;
        model.Columns = 1440;
        model.CellType = TCellType::Float32;
        // Odd seeds take the logarithmic scale and even ones the chlorophyll scale; the range
        // grows with the seed, from 0.01 to 20 at seed 0 up to 0.04 to 80 at seed 3.
        model.Scale = seed % 2 ? TValueScale::Logarithmic : TValueScale::Chlorophyll;
        model.DisplayMin = 0.01f * float(seed + 1);
        model.DisplayMax = 20.0f * float(seed + 1);
        cells.resize(std::size_t(model.Rows) * std::size_t(model.Columns));
        // About one cell in 13 is NaN. The others are 10 to a power from -2 to 1.69, so about 0.01
        // to 49: with seed 0, row 0 and column 1 the power is 11 / 100 - 2 = -1.89, which gives
        // about 0.013.
        for (int r = 0; r < model.Rows; ++r)
            for (int c = 0; c < model.Columns; ++c)
                cells[std::size_t(r) * std::size_t(model.Columns) + std::size_t(c)] =
                    (r + c + seed) % 13 == 0 ? NAN : std::pow(10.0f, float((r * 7 + c * (11 + seed)) % 370) / 100 - 2);
        // The model only points into `cells`, so that vector must not be resized afterwards, and a
        // copy of this struct would still point at the original's cells.
        model.Cells = reinterpret_cast<const std::uint8_t*>(cells.data());
    }
    std::vector<float> cells;
    TProductModel model;
};

bool SamePicture(const TBitmap& a, const TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    // Only the first Width * 3 bytes of a row are compared, so bytes beyond the pixels cannot make
    // equal pictures differ.
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(const_cast<TBitmap&>(a).ScanLine(y), const_cast<TBitmap&>(b).ScanLine(y), std::size_t(a.Width()) * 3) != 0)
            return false;
    return true;
}

} // namespace

TEST(RenderView, ViewsDrawnAtOnceOnSeveralThreadsAreThoseDrawnAlone)
{
    TCartogList boundaries;
    boundaries.LoadFromFile(QUORIN_SOURCE_DIR "/data/Countries.dat");
    ASSERT_GT(boundaries.Count(), 0);
    TViewOverlays overlays;
    overlays.Boundaries = &boundaries;
    overlays.Graticule = true;
    struct TJob {
        int seed;
        TViewSpec spec;
        std::optional<TPictureSize> size;
    };
    const std::vector<TJob> jobs = {
        {0, {}, std::nullopt},
        {1, {TViewPreset::Globe, -30, 30, 0}, TPictureSize{320, 240}},
        {2, {TViewPreset::LambertConic, 10, 45, 0}, TPictureSize{320, 240}},
        {3, {TViewPreset::PolarSouth, 0, -90, 0}, TPictureSize{300, 300}},
    };
    std::vector<std::unique_ptr<TSeededModel>> models;
    std::vector<std::unique_ptr<TBitmap>> alone;
    for (const TJob& job : jobs) {
        models.push_back(std::make_unique<TSeededModel>(job.seed));
        alone.push_back(RenderView(&models.back()->model, job.spec, overlays, job.size));
    }
    // Sized before any thread starts, so each thread writes an element of its own and the vector
    // never reallocates under them. `i` is captured by value because the loop goes on changing it.
    std::vector<std::unique_ptr<TBitmap>> together(jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        threads.emplace_back([&, i] { together[i] = RenderView(&models[i]->model, jobs[i].spec, overlays, jobs[i].size); });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE("view " + std::to_string(i));
        ASSERT_TRUE(together[i]);
        // Two empty pictures would compare as equal, so emptiness is ruled out first.
        EXPECT_FALSE(together[i]->Empty());
        EXPECT_TRUE(SamePicture(*together[i], *alone[i]));
    }
    EXPECT_FALSE(SamePicture(*alone[1], *alone[2])) << "the views differ, so the comparison can fail";
}
