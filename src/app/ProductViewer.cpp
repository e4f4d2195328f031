#include "ProductViewer.h"

#include "CellsCutShort.h"
#include "CompressedTwin.h"
#include "FileNames.h"
#include "LoadFeedback.h"
#include "PointerReadout.h"
#include "ProductError.h"
#include "ProductPainter.h"
#include "ProjectedView.h"
#include "RawPreview.h"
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
    const TResolvedFile file = ResolveProductFile(fileName, feedback);
    if (!file.Problem.empty()) {
        // Raster, tables and caption stay as they were.
        wait.End();
        feedback.ShowProblem(file.Problem, file.Reason);
        return false;
    }
    const std::string& name = file.Name;

    // A load that raises from here on leaves an empty raster.
    FScale->Build();
    FRaster.SetHeight(0);
    FRaster.SetWidth(0);
    FProductGrid = 0;
    FModel.reset();
    const std::unique_ptr<TLoadedProduct> loaded = ReadAndPaint(name, feedback, options);
    Install(*loaded, feedback);
    return true;
}

TResolvedFile TProductViewer::ResolveProductFile(const std::string& fileName, TLoadFeedback& feedback,
                                                const TTwinGrowth& growth)
{
    if (!IsCompressedName(fileName))
        return {fileName, {}, {}};
    try {
        return {ResolveCompressedTwin(fileName, feedback, growth), {}, {}};
    } catch (const ELoadCancelled&) {
        throw;
    } catch (const std::exception& error) {
        return {{}, "Error with file:  " + fileName, error.what()};
    }
}

std::unique_ptr<TLoadedProduct> TProductViewer::NewLoadedProduct()
{
    auto loaded = std::make_unique<TLoadedProduct>();
    loaded->Scale = std::make_unique<TColourScale>();
    loaded->Scale->Build();
    return loaded;
}

std::unique_ptr<TLoadedProduct> TProductViewer::ReadAndPaint(const std::string& name, TLoadFeedback& feedback,
                                                             const TReadOptions& options,
                                                             const std::function<void(std::int32_t, std::int32_t)>& rowsPainted)
{
    std::unique_ptr<TLoadedProduct> loaded = NewLoadedProduct();
    ReadAndPaint(*loaded, name, feedback, options, rowsPainted, nullptr);
    return loaded;
}

void TProductViewer::ReadAndPaint(TLoadedProduct& loaded, const std::string& name, TLoadFeedback& feedback,
                                  const TReadOptions& options,
                                  const std::function<void(std::int32_t, std::int32_t)>& rowsPainted,
                                  const TRawPreview* preview)
{
    // Rows painted between two questions whether to stop.
    constexpr std::int32_t Band = 256;
    loaded.Name = name;
    TReadOptions asking = options;
    if (!asking.Cancelled)
        asking.Cancelled = [&feedback] { return feedback.Cancelled(); };
    loaded.Read = ReadProduct(name, asking);
    const TProductModel& model = *loaded.Read.Model;
    if (model.Scale != TValueScale::Chlorophyll)
        loaded.Display.Build(model.Scale == TValueScale::Logarithmic, model.DisplayMin, model.DisplayMax);
    std::int32_t first = 0;
    if (preview && preview->Matches(model))
        first = preview->RowsPainted(); // the same bytes, coloured the same way
    else if (preview)
        loaded.Raster = std::make_shared<TBitmap>(); // a view may still show the guess, unpainted rows hold anything

    TBitmap& raster = *loaded.Raster;
    raster.SetPixelFormat(TPixelFormat::pf24bit);
    raster.SetHeight(model.Rows);
    raster.SetWidth(model.Columns);
    const TCellColours colours{*loaded.Scale, loaded.Display};
    for (std::int32_t row = first; row < model.Rows; row += Band) {
        if (feedback.Cancelled())
            throw ELoadCancelled();
        const std::int32_t end = std::min(model.Rows, row + Band);
        PaintRows(model, colours, raster, row, end);
        if (rowsPainted)
            rowsPainted(row, end);
    }
}

void TProductViewer::Install(TLoadedProduct& loaded, TLoadFeedback& feedback)
{
    const TProductModel& model = *loaded.Read.Model;
    FScale = std::move(loaded.Scale);
    FDisplay = loaded.Display;
    FRaster.SwapPixels(*loaded.Raster);
    FProductGrid = model.ProductGrid;
    if (DropCellsCutShort(loaded.Read)) {
        // What was painted came partly from zeros: shown as a product cut
        // short, the raster blank at its size.
        FRaster.SetSize(0, 0);
        FRaster.SetSize(model.Columns, model.Rows);
    }
    FMapping->SetHeight(FRaster.Height());
    FMapping->SetWidth(FRaster.Width());
    FModel = loaded.Read.Model;
    if (!loaded.Read.Notice.empty())
        feedback.ShowProblem(loaded.Read.Notice, loaded.Read.NoticeReason);

    DrawOverlays();
    FCaption = std::string(BaseCaption) + " - " + FileNamePart(loaded.Name);
}

void TProductViewer::SetGraticule(bool visible)
{
    if (visible == FGraticule)
        return;
    FGraticule = visible;
    RepaintNative();
}

void TProductViewer::RepaintNative()
{
    // Before the first product the raster stays blank; the graticule comes
    // with the product.
    if (FRaster.Empty() || !FModel)
        return;
    if (FModel->HasCells())
        PaintRows(*FModel, TCellColours{*FScale, FDisplay}, FRaster, 0, FModel->Rows);
    else {
        // No cells to paint: back to the blank raster of that size.
        const std::int32_t width = FRaster.Width(), height = FRaster.Height();
        FRaster.SetSize(0, 0);
        FRaster.SetSize(width, height);
    }
    DrawOverlays();
}

void TProductViewer::RenderView(TMapping& mapping, TBitmap& view)
{
    const TCellColours colours{*FScale, FDisplay};
    PaintProjected(FModel ? *FModel : TProductModel{}, colours, mapping, view);
    DrawViewOverlays(view, mapping, FCartogList.get(), FGraticule);
    // The colour tables are built with the first product.
    if (FModel)
        DrawViewLegend(view, FModel.get(), colours);
}

void TProductViewer::DrawOverlays()
{
    FRaster.Canvas().Pen.Color = clGray;
    FCartogList->Draw(FRaster, 0, 0);
    if (FGraticule)
        DrawViewGraticule(FRaster, *FMapping);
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
