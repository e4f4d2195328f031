#pragma once
#include "Bitmap.h"
#include "ColourScale.h"
#include "ProductLayout.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quorin {

class TCartogList;
class TLoadFeedback;
class TMapping;

// The viewer without its window: the raster and what colours it, the
// mapping that gives its pixels a position, and the boundary lines drawn
// over it. The main window and the headless render both work through it.
class TProductViewer {
public:
    static constexpr const char* BaseCaption = "Quorin";

    // `boundaryFile` empty: the default boundary file, found as the line
    // list finds it.
    explicit TProductViewer(const std::string& boundaryFile = {});
    ~TProductViewer();
    TProductViewer(const TProductViewer&) = delete;
    TProductViewer& operator=(const TProductViewer&) = delete;

    // Opens a product (a .bz2 through its ".hdf4" twin), decodes it into the
    // raster and draws the boundary lines and the legend over it. False when
    // the decompression failed (the feedback has been told); exceptions from
    // opening the file reach the caller.
    bool LoadProduct(const std::string& fileName, TLoadFeedback& feedback);

    // The status texts for the pixel under the pointer; false when the pixel
    // has no position (no product decoded yet).
    bool PositionText(std::int32_t x, std::int32_t y, std::string& text) const;
    std::string ConcentrationText(std::int32_t x, std::int32_t y) const;

    TBitmap& Raster() { return FRaster; }
    const TBitmap& Raster() const { return FRaster; }
    const TColourScale& Scale() const { return *FScale; }
    TMapping& Mapping() { return *FMapping; }
    TCartogList& CartogList() { return *FCartogList; }
    std::uint8_t ProductGrid() const { return FProductGrid; }
    const std::string& Caption() const { return FCaption; }

private:
    // Turns a .bz2 path into its ".hdf4" twin, decompressing when needed;
    // false when the decompression raised.
    bool ResolveCompressed(std::string& name, TLoadFeedback& feedback);
    void DecodeFile(const std::string& name, TLoadFeedback& feedback);
    void DrawOverlays();

    TBitmap FRaster;
    std::unique_ptr<TColourScale> FScale;
    std::unique_ptr<TMapping> FMapping;
    std::unique_ptr<TCartogList> FCartogList;
    std::uint8_t FProductGrid = 0;
    std::string FCaption = BaseCaption;
};

} // namespace quorin
