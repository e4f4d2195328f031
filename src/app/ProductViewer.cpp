#include "ProductViewer.h"

#include "CellsCutShort.h"
#include "CompressedTwin.h"
#include "FileNames.h"
#include "LoadFeedback.h"
#include "PointerReadout.h"
#include "ProductError.h"
#include "ProductPainter.h"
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

TProductViewer::TProductViewer(const std::string& boundaryFile, bool blankStartRaster)
    : FScale(std::make_unique<TColourScale>()), FMapping(std::make_unique<TMapping>()), FCartogList(std::make_unique<TCartogList>())
{
    FRaster.SetPixelFormat(TPixelFormat::pf24bit);
    if (blankStartRaster) {
        FRaster.SetWidth(8640);
        FRaster.SetHeight(4320);
    }
    FMapping->SetKind(pkCylEquidistantFull);
    FCartogList->LoadFromFile(boundaryFile.empty() ? FCartogList->DefaultFileName : boundaryFile);
    FCartogList->Mapping = FMapping.get();
}

TProductViewer::~TProductViewer()
{
    // The list refers to the mapping: it goes first.
    FCartogList.reset();
    FMapping.reset();
}

bool TProductViewer::LoadProduct(const std::string& fileName, TLoadFeedback& feedback, const TReadOptions& options)
{
    WaitGuard wait(feedback);
    std::string name = fileName;
    if (IsCompressedName(name)) {
        try {
            name = ResolveCompressedTwin(name, feedback);
        } catch (const ELoadCancelled&) {
            throw;
        } catch (const std::exception& error) {
            // Raster, tables and caption stay as they were.
            wait.End();
            feedback.ShowProblem("Error with file:  " + name, error.what());
            return false;
        }
    }

    FScale->Build();
    FRaster.SetHeight(0);
    FRaster.SetWidth(0);
    FProductGrid = 0;
    FModel.reset();
    TReadResult read = ReadProduct(name, options);
    const TProductModel& model = *read.Model;
    if (model.Scale != TValueScale::Chlorophyll)
        FDisplay.Build(model.Scale == TValueScale::Logarithmic, model.DisplayMin, model.DisplayMax);
    FProductGrid = model.ProductGrid;
    PaintNative(model, TCellColours{*FScale, FDisplay}, FRaster);
    if (DropCellsCutShort(read)) {
        // What was painted came partly from zeros: shown as a product cut short.
        FRaster.SetHeight(0);
        FRaster.SetWidth(0);
        PaintNative(model, TCellColours{*FScale, FDisplay}, FRaster);
    }
    FMapping->SetHeight(FRaster.Height());
    FMapping->SetWidth(FRaster.Width());
    FModel = read.Model;
    if (!read.Notice.empty())
        feedback.ShowProblem(read.Notice, read.NoticeReason);
    wait.End();

    DrawOverlays();
    FCaption = std::string(BaseCaption) + " - " + FileNamePart(name);
    return true;
}

void TProductViewer::DrawOverlays()
{
    FRaster.Canvas().Pen.Color = clGray;
    FCartogList->Draw(FRaster, 0, 0);
    if (!FModel || FModel->Scale == TValueScale::Chlorophyll)
        FScale->DrawColourScale(FRaster);
    else
        FDisplay.DrawLegend(FRaster, FModel->Units);
}

bool TProductViewer::PositionText(std::int32_t x, std::int32_t y, std::string& text) const
{
    float lon = 0, lat = 0;
    if (!FMapping->PixelToGeo(x, y, lon, lat))
        return false;
    text = quorin::PositionText(lat, lon);
    return true;
}

std::string TProductViewer::ConcentrationText(std::int32_t x, std::int32_t y) const
{
    return quorin::ConcentrationText(FRaster, *FScale, x, y);
}

std::string TProductViewer::ValueText(std::int32_t x, std::int32_t y) const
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
