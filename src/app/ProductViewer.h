#pragma once
#include "Bitmap.h"
#include "ColourScale.h"
#include "DisplayScale.h"
#include "ProductModel.h"
#include "ProductReader.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quorin {

class TCartogList;
class TLoadFeedback;
class TMapping;

// The viewer without its window: the product model, the raster it is drawn
// into, the colour scales, the mapping that gives the raster's pixels a
// position, and the boundary lines drawn over it. The main window and the
// headless commands all work through it.
class TProductViewer {
public:
    static constexpr const char* BaseCaption = "Quorin";

    // `boundaryFile` empty: the default boundary file, found as the line
    // list finds it. The window starts with a blank raster of the 4 km
    // grid; the headless commands start empty, since a blank picture of
    // 112 MB would only raise their peak memory.
    explicit TProductViewer(const std::string& boundaryFile = {}, bool blankStartRaster = true);
    ~TProductViewer();
    TProductViewer(const TProductViewer&) = delete;
    TProductViewer& operator=(const TProductViewer&) = delete;

    // Opens a product (a .bz2 through its ".hdf4" twin), reads it into the
    // model, draws it into the raster with the boundary lines and the legend.
    // False when the decompression failed (the feedback has been told);
    // exceptions from opening or reading the file reach the caller.
    bool LoadProduct(const std::string& fileName, TLoadFeedback& feedback, const TReadOptions& options = {});

    // The status texts for the pixel under the pointer; false when the pixel
    // has no position (no product decoded yet).
    bool PositionText(std::int32_t x, std::int32_t y, std::string& text) const;
    std::string ConcentrationText(std::int32_t x, std::int32_t y) const;
    // The stored value of the cell under the pixel ("chlor_a 0.0596 mg m^-3",
    // "no data"); empty where the pixel has no cell.
    std::string ValueText(std::int32_t x, std::int32_t y) const;

    TBitmap& Raster() { return FRaster; }
    const TBitmap& Raster() const { return FRaster; }
    const TColourScale& Scale() const { return *FScale; }
    const TDisplayScale& Display() const { return FDisplay; }
    TMapping& Mapping() { return *FMapping; }
    TCartogList& CartogList() { return *FCartogList; }
    std::uint8_t ProductGrid() const { return FProductGrid; }
    const std::string& Caption() const { return FCaption; }
    // The product shown; null before the first load and after a failed one.
    const TProductModelPtr& Model() const { return FModel; }

private:
    void DrawOverlays();

    TBitmap FRaster;
    std::unique_ptr<TColourScale> FScale;
    TDisplayScale FDisplay;
    std::unique_ptr<TMapping> FMapping;
    std::unique_ptr<TCartogList> FCartogList;
    TProductModelPtr FModel;
    std::uint8_t FProductGrid = 0;
    std::string FCaption = BaseCaption;
};

} // namespace quorin
