// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductDocument.h"

#include "ArchiveGrids.h"
#include "CellsCutShort.h"
#include "FileNames.h"
#include "LoadFeedback.h"
#include "OpenProduct.h"
#include "ProductError.h"
#include "PointerReadout.h"
#include "RenderView.h"
#include "UserOverlay.h"
#include "ValueText.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

namespace quorin {

namespace {

// Ends the wait cursor on every way out of a load.
class WaitGuard {
public:
    explicit WaitGuard(TLoadFeedback& feedback) : FFeedback(feedback) { FFeedback.BeginWait(); }
    ~WaitGuard() { End(); }
    void End()
    {
        if (FActive)
            FFeedback.EndWait();
        FActive = false;
    }

private:
    TLoadFeedback& FFeedback;
    bool FActive = true;
};

} // namespace

TProductDocument::TProductDocument(const std::string& boundaryFile, bool blankStartRaster)
    : FColours(std::make_unique<TModelColours>()), FMapping(std::make_unique<TMapping>()),
      FCartogList(std::make_unique<TCartogList>())
{
    FRaster.SetPixelFormat(TPixelFormat::pf24bit);
    if (blankStartRaster) {
        FRaster.SetWidth(FourKmGrid.Columns);
        FRaster.SetHeight(FourKmGrid.Rows);
    }
    FMapping->SetKind(pkCylEquidistantFull);
    if (boundaryFile.empty())
        FCartogList->LoadDefaultFile();
    else
        FCartogList->LoadFromFile(boundaryFile);
    FCartogList->Mapping = FMapping.get();
}

TProductDocument::~TProductDocument()
{
    // The list refers to the mapping: it goes first.
    FCartogList.reset();
    FMapping.reset();
}

bool TProductDocument::LoadProduct(const std::string& fileName, TLoadFeedback& feedback, const TReadOptions& options)
{
    WaitGuard wait(feedback);
    std::unique_ptr<TLoadedProduct> loaded;
    try {
        loaded = OpenAndPaint(fileName, feedback, options);
    } catch (const EDecompressionFailed& failure) {
        // The picture, colours and caption stay as they were.
        wait.End();
        feedback.ShowProblem(failure.what(), ReasonOf(failure));
        return false;
    } catch (...) {
        // A product that could not be read leaves an empty picture.
        FRaster.SetHeight(0);
        FRaster.SetWidth(0);
        FProductGrid = 0;
        FModel.reset();
        throw;
    }
    Install(*loaded, feedback);
    return true;
}

void TProductDocument::Install(TLoadedProduct& loaded, TLoadFeedback& feedback)
{
    const TProductModel& model = *loaded.Read.Model;
    FColours = std::move(loaded.Colours);
    FScaleChoice = {};
    FRaster.SwapPixels(*loaded.Raster);
    FProductGrid = model.ProductGrid;
    if (DropCellsCutShort(loaded.Read)) {
        // What was painted came partly from zeros: shown as a product cut
        // short, the picture blank at its size.
        FRaster.SetSize(0, 0);
        FRaster.SetSize(model.Columns, model.Rows);
    }
    SetUpNativeMapping(*FMapping, FRaster.Width(), FRaster.Height());
    FModel = loaded.Read.Model;
    if (!loaded.Read.Notice.empty())
        feedback.ShowProblem(loaded.Read.Notice, loaded.Read.NoticeReason);

    DrawOverlays();
    FCaption = std::string(BaseCaption) + " - " + FileNamePart(loaded.Name);
}

void TProductDocument::SetGraticule(bool visible)
{
    if (visible == FGraticule)
        return;
    FGraticule = visible;
    if (FGraticuleInPicture)
        RepaintNative();
}

void TProductDocument::SetGraticuleInPicture(bool drawn)
{
    if (drawn == FGraticuleInPicture)
        return;
    FGraticuleInPicture = drawn;
    if (FGraticule)
        RepaintNative();
}

void TProductDocument::SetLegendInPicture(bool drawn)
{
    if (drawn == FLegend)
        return;
    FLegend = drawn;
    RepaintNative();
}

void TProductDocument::AddOverlay(const std::string& fileName)
{
    FUserOverlays.push_back({fileName, LoadUserOverlay(fileName)});
    RepaintNative();
}

void TProductDocument::RemoveOverlay(std::size_t index)
{
    if (index >= FUserOverlays.size())
        return;
    FUserOverlays.erase(FUserOverlays.begin() + std::ptrdiff_t(index));
    RepaintNative();
}

std::vector<std::string> TProductDocument::OverlayNames() const
{
    std::vector<std::string> names;
    for (const TUserOverlay& overlay : FUserOverlays)
        names.push_back(overlay.Name);
    return names;
}

TViewOverlays TProductDocument::Overlays() const
{
    TViewOverlays overlays;
    overlays.Boundaries = FCartogList.get();
    for (const TUserOverlay& overlay : FUserOverlays)
        overlays.User.push_back(overlay.Lines.get());
    overlays.Graticule = FGraticule;
    overlays.Legend = FLegend;
    return overlays;
}

void TProductDocument::RepaintNative()
{
    // Before the first product the picture stays blank; the lines come with
    // the product.
    if (FRaster.Empty() || !FModel)
        return;
    if (FModel->HasCells())
        RenderNativeRows(*FModel, *FColours, FRaster, 0, FModel->Rows);
    else {
        // No cells to paint: back to the blank picture of that size.
        const std::int32_t width = FRaster.Width(), height = FRaster.Height();
        FRaster.SetSize(0, 0);
        FRaster.SetSize(width, height);
    }
    DrawOverlays();
}

void TProductDocument::SetScaleChoice(const TScaleChoice& choice)
{
    FScaleChoice = choice;
    if (!FModel)
        return;
    FColours = std::make_unique<TModelColours>(FModel.get(), FScaleChoice);
    RepaintNative();
}

void TProductDocument::ShowPartial(TProductModelPtr partial)
{
    // The rows of one load share one layout: its colours are made once.
    if (!FPartialColours)
        FPartialColours = std::make_unique<TModelColours>(partial.get());
    FPartial = std::move(partial);
}

void TProductDocument::EndPartial()
{
    FPartial.reset();
    FPartialColours.reset();
}

void TProductDocument::RenderView(TMapping& mapping, TBitmap& view, const std::vector<TRect>& labelsKeepClear)
{
    TViewOverlays overlays = Overlays();
    overlays.LabelsKeepClear = labelsKeepClear;
    if (FPartial)
        RenderViewPart(FPartial.get(), *FPartialColours, mapping, overlays, view);
    else
        RenderViewPart(FModel.get(), *FColours, mapping, overlays, view);
}

TViewOverlays TProductDocument::NativeOverlays() const
{
    TViewOverlays overlays = Overlays();
    overlays.Graticule = overlays.Graticule && FGraticuleInPicture;
    overlays.Legend = false;
    return overlays;
}

void TProductDocument::DrawOverlays()
{
    TViewOverlays overlays = Overlays();
    overlays.Graticule = overlays.Graticule && FGraticuleInPicture;
    RenderNativeOverlays(FRaster, FModel.get(), *FColours, overlays);
}

bool TProductDocument::PositionText(std::int32_t x, std::int32_t y, std::string& text) const
{
    float lon = 0, lat = 0;
    if (!FMapping->PixelToGeo(x, y, lon, lat))
        return false;
    text = quorin::PositionText(lat, lon);
    return true;
}

std::string TProductDocument::ConcentrationText(std::int32_t x, std::int32_t y) const
{
    return ColourValueText(FRaster, {FColours->Chlorophyll(), FColours->Display(), FModel.get(), FColours->Chosen(),
                                     FColours->TableColours()},
                           x, y);
}

std::string TProductDocument::ValueText(std::int32_t x, std::int32_t y) const
{
    // The native view shows cell (row y, column x) at pixel (x, y).
    if (!FModel || !FModel->HasCells() || x < 0 || y < 0 || x >= FModel->Columns || y >= FModel->Rows)
        return {};
    const float value = FModel->ValueAt(y, x);
    // Asked after the read, which is what notices a file cut since the load:
    // the cell then reads as zero, not as the product.
    if (CellsCutShort(*FModel))
        return {};
    return CellValueText(*FModel, value);
}

} // namespace quorin
