#pragma once
#include "Bitmap.h"
#include "CompressedTwin.h"
#include "ColourScale.h"
#include "DisplayScale.h"
#include "ProductModel.h"
#include "ProductReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorin {

class TCartogList;
class TLoadFeedback;
class TMapping;
class TRawPreview;
struct TViewSpec;

// The file a load reads, or why there is none.
struct TResolvedFile {
    std::string Name;
    std::string Problem; // "Error with file:  " + the path, when the decompression failed
    std::string Reason;
};

// A product read and painted away from the viewer (on a worker thread), ready
// to take the viewer's place in one step.
struct TLoadedProduct {
    std::string Name; // the file read (the twin of a .bz2)
    TReadResult Read;
    std::unique_ptr<TColourScale> Scale;
    TDisplayScale Display;
    // The cells at 1:1, without boundaries or legend. Shared, so that a view
    // showing the rows painted so far keeps them even when the load starts
    // the raster afresh (a preview that guessed another layout).
    std::shared_ptr<TBitmap> Raster = std::make_shared<TBitmap>();
};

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

    // The steps of a load, for loads that run on another thread.
    // The file to read for `fileName`: a .bz2's twin, decompressed first when
    // needed, or the message for a failed decompression; ELoadCancelled when
    // the feedback asked to stop. Touches nothing of a viewer.
    // `growth` follows the decompression (see ResolveCompressedTwin).
    static TResolvedFile ResolveProductFile(const std::string& fileName, TLoadFeedback& feedback,
                                            const TTwinGrowth& growth = {});
    // Reads `name` and paints its cells, band by band, asking the feedback
    // between bands whether to stop (ELoadCancelled). `rowsPainted`, when
    // given, hears of each band as it is done, so that a view can show the
    // product filling in. Touches nothing of a viewer.
    static std::unique_ptr<TLoadedProduct> ReadAndPaint(const std::string& name, TLoadFeedback& feedback,
                                                        const TReadOptions& options = {},
                                                        const std::function<void(std::int32_t, std::int32_t)>& rowsPainted = {});
    // A load's product before its file is read: the colour tables built, so
    // that a preview can paint into its raster while the file is still
    // being decompressed.
    static std::unique_ptr<TLoadedProduct> NewLoadedProduct();
    // ReadAndPaint into `loaded`. Rows that `preview` painted are kept when
    // the product has the layout it guessed; otherwise the raster starts
    // afresh.
    static void ReadAndPaint(TLoadedProduct& loaded, const std::string& name, TLoadFeedback& feedback,
                             const TReadOptions& options,
                             const std::function<void(std::int32_t, std::int32_t)>& rowsPainted,
                             const TRawPreview* preview);
    // Shows a product read by ReadAndPaint: its raster replaces the viewer's,
    // boundaries and legend are drawn, the caption names it. On the GUI thread.
    void Install(TLoadedProduct& loaded, TLoadFeedback& feedback);

    // Draws the graticule into the native raster too (it is repainted from
    // the model).
    void SetGraticule(bool visible);
    bool Graticule() const { return FGraticule; }

    // Draws the product as `mapping` sees it into `view` (already sized; the
    // mapping's size is the whole view's and its offsets place `view` in
    // it): cells, boundaries, the graticule when set, and the legend.
    void RenderView(TMapping& mapping, TBitmap& view);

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
    void RepaintNative();

    TBitmap FRaster;
    std::unique_ptr<TColourScale> FScale;
    TDisplayScale FDisplay;
    std::unique_ptr<TMapping> FMapping;
    std::unique_ptr<TCartogList> FCartogList;
    TProductModelPtr FModel;
    std::uint8_t FProductGrid = 0;
    std::string FCaption = BaseCaption;
    bool FGraticule = false;
};

} // namespace quorin
