// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Bitmap.h"
#include "ModelColours.h"
#include "OpenProduct.h"
#include "ProductModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorin {

class TLoadFeedback;

// A product opened and painted away from the window (on a worker thread),
// ready to become the window's document in one step.
struct TLoadedProduct {
    std::string Name; // the file read (the twin of a .bz2)
    TReadResult Read;
    std::unique_ptr<TModelColours> Colours = std::make_unique<TModelColours>();
    // The native view's cells at 1:1, without lines or legend. Shared, so
    // that a view showing the rows painted so far keeps them even when the
    // load starts the raster afresh (early rows of another layout).
    std::shared_ptr<TBitmap> Raster = std::make_shared<TBitmap>();
};

// Told that rows [0, rows) of `raster` are painted and stay as they are; a
// new raster means the painting started afresh.
using TRowsPainted = std::function<void(const std::shared_ptr<TBitmap>& raster, std::int32_t rows)>;

// Told of the model as far as its final rows go while a .bz2 is still
// being decompressed: the grid cut after the last final row, the cells its
// own copy, so that it stays readable (on any thread) after the load.
using TPartialModel = std::function<void(TProductModelPtr partial)>;

// Changes a model read whole before its cells are painted (a colour scale
// shared by a sequence); true when it changed how the cells are coloured.
using TModelAdjust = std::function<bool(TProductModel& model)>;

// Opens `path` through the one opening call and paints its native view band
// by band, asking the feedback between bands whether to stop
// (ELoadCancelled). With `rowsPainted`, a .bz2's rows are painted and told
// while it is still being decompressed, and every band after. Raises what
// OpenProduct raises. With `partial`, those early rows are told as a model
// too, for views that draw from the model rather than from the picture.
// With `adjust`, the model read whole is changed before it is painted.
std::unique_ptr<TLoadedProduct> OpenAndPaint(const std::string& path, TLoadFeedback& feedback,
                                             const TReadOptions& read = {}, const TRowsPainted& rowsPainted = {},
                                             const TPartialModel& partial = {}, const TModelAdjust& adjust = {});

} // namespace quorin
