// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Bitmap.h"
#include "LoadedProduct.h"
#include "ModelColours.h"
#include "ProductModel.h"
#include "ProductReader.h"
#include "ViewOverlays.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorin {

class TCartogList;
class TLoadFeedback;
class TMapping;

// The window's document: the product shown, its colours, the picture of its
// native view (cells at 1:1 with lines and legend) cached for it, and what
// is drawn over it. Opening and drawing go through the formats and views:
// the document only keeps their results.
class TProductDocument {
public:
    static constexpr const char* BaseCaption = "Quorin";

    // `boundaryFile` empty: the default boundary file, found as the line
    // list finds it. `blankStartRaster`: the native picture starts as a blank
    // picture of the 4 km grid.
    explicit TProductDocument(const std::string& boundaryFile = {}, bool blankStartRaster = true);
    ~TProductDocument();
    TProductDocument(const TProductDocument&) = delete;
    TProductDocument& operator=(const TProductDocument&) = delete;

    // Opens and paints a product on this thread and shows it. False when
    // the decompression failed (the feedback has been told; the document
    // stays as it was); what opening or reading raises reaches the caller,
    // which leaves an empty picture.
    bool LoadProduct(const std::string& fileName, TLoadFeedback& feedback, const TReadOptions& options = {});

    // Shows a product opened and painted away from the document: its
    // picture replaces the document's, lines and legend are drawn, the
    // caption names it. On the GUI thread.
    void Install(TLoadedProduct& loaded, TLoadFeedback& feedback);

    // While a load runs: reprojected views draw `partial` (the rows read so
    // far) in place of the product, until EndPartial. The read-out and the
    // native picture keep to the product.
    void ShowPartial(TProductModelPtr partial);
    void EndPartial();
    bool ShowingPartial() const { return FPartial != nullptr; }

    // Draws the graticule into the native picture too (it is repainted from
    // the model).
    void SetGraticule(bool visible);
    bool Graticule() const { return FGraticule; }
    // Whether the legend is drawn into the pictures (the default); a window
    // that shows a legend of its own turns it off.
    void SetLegendInPicture(bool drawn);
    // Whether the native picture carries the graticule; the window draws its
    // own over it at screen resolution.
    void SetGraticuleInPicture(bool drawn);
    // What the native picture carries over the cells: the lines, and the
    // graticule when it is drawn into the picture; never the legend.
    TViewOverlays NativeOverlays() const;

    // The person's own lines drawn over the product (tracks, outlines).
    // AddOverlay raises EProductFile with its reason for a file that cannot
    // be read or holds no line; the document is then unchanged.
    void AddOverlay(const std::string& fileName);
    void RemoveOverlay(std::size_t index);
    std::vector<std::string> OverlayNames() const;

    // What views draw over the product.
    TViewOverlays Overlays() const;

    // Draws the product as `mapping` sees it into `view` (already sized; the
    // mapping's size is the whole view's and its offsets place `view` in
    // it): cells, lines, the graticule when set, and the legend.
    // `labelsKeepClear`: parts of `view` that something shown over it covers
    // (the window's own legend), where no graticule label goes.
    void RenderView(TMapping& mapping, TBitmap& view, const std::vector<TRect>& labelsKeepClear = {});

    // The status texts for the pixel under the pointer; false when the pixel
    // has no position (no product decoded yet).
    bool PositionText(std::int32_t x, std::int32_t y, std::string& text) const;
    // The colour panel's text: the chlorophyll concentration, or the
    // product's own variable, value and units.
    std::string ConcentrationText(std::int32_t x, std::int32_t y) const;
    // The stored value of the cell under the pixel ("chlor_a 0.0596 mg m^-3",
    // "no data"); empty where the pixel has no cell.
    std::string ValueText(std::int32_t x, std::int32_t y) const;

    // The person's colour scale over the shown product's own (empty: the
    // product's own); repaints the picture in it. A new product starts in
    // its own scale.
    void SetScaleChoice(const TScaleChoice& choice);
    const TScaleChoice& ScaleChoice() const { return FScaleChoice; }
    const TModelColours& Colours() const { return *FColours; }

    TBitmap& Raster() { return FRaster; }
    const TBitmap& Raster() const { return FRaster; }
    const TColourScale& Scale() const { return FColours->Chlorophyll(); }
    const TDisplayScale& Display() const { return FColours->Display(); }
    TMapping& Mapping() { return *FMapping; }
    TCartogList& CartogList() { return *FCartogList; }
    std::uint8_t ProductGrid() const { return FProductGrid; }
    const std::string& Caption() const { return FCaption; }
    // The product shown; null before the first load and after a failed one.
    const TProductModelPtr& Model() const { return FModel; }

private:
    void DrawOverlays();
    void RepaintNative();

    TBitmap FRaster;
    std::unique_ptr<TModelColours> FColours;
    TScaleChoice FScaleChoice;
    std::unique_ptr<TMapping> FMapping;
    std::unique_ptr<TCartogList> FCartogList;
    struct TUserOverlay {
        std::string Name;
        std::shared_ptr<const TCartogList> Lines;
    };
    std::vector<TUserOverlay> FUserOverlays;
    TProductModelPtr FModel;
    TProductModelPtr FPartial;
    std::unique_ptr<TModelColours> FPartialColours;
    std::uint8_t FProductGrid = 0;
    std::string FCaption = BaseCaption;
    bool FGraticule = false;
    bool FLegend = true;
    bool FGraticuleInPicture = true;
};

} // namespace quorin
