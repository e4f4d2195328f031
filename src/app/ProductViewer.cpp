#include "ProductViewer.h"

#include "BZ2files.h"
#include "FileNames.h"
#include "LoadFeedback.h"
#include "MapFiles.h"
#include "PointerReadout.h"
#include "ProductDecoder.h"
#include "ProductError.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quorin {

namespace fs = std::filesystem;

namespace {

constexpr const char* TwinExtension = ".hdf4";
constexpr const char* CompressedExtension = ".BZ2";
constexpr auto TwinTimeTolerance = std::chrono::seconds(2);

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

// A twin is reused only while it still belongs to its .bz2: decompression
// gives it the .bz2's modification time, so a product downloaded again (or
// repaired) since then is decompressed again.
bool TwinIsCurrent(const std::string& compressed, const std::string& twin)
{
    std::error_code error;
    if (!fs::is_regular_file(twin, error))
        return false;
    const auto twinTime = fs::last_write_time(twin, error);
    if (error)
        return false;
    const auto compressedTime = fs::last_write_time(compressed, error);
    if (error)
        return true; // nothing to decompress again from
    const auto difference = twinTime > compressedTime ? twinTime - compressedTime : compressedTime - twinTime;
    return difference <= TwinTimeTolerance;
}

std::uint16_t ReadMarker(const std::uint8_t* memory)
{
    return std::uint16_t((unsigned(memory[ProductLayout::MarkerOffset]) << 8) | memory[ProductLayout::MarkerOffset + 1]);
}

std::string CutShortMessage(const std::string& name, std::uint64_t size, const ProductLayout::TGrid& grid, ProductLayout::TCellEncoding encoding)
{
    char text[256];
    std::snprintf(text, sizeof text, " holds %llu bytes, but a product of %d x %d cells of %d bytes needs %llu.",
                  static_cast<unsigned long long>(size), grid.Columns, grid.Rows, ProductLayout::CellWidth(encoding),
                  static_cast<unsigned long long>(ProductLayout::RequiredSize(grid, encoding)));
    return "File cut short: " + FileNamePart(name) + text;
}

} // namespace

TProductViewer::TProductViewer(const std::string& boundaryFile)
    : FScale(std::make_unique<TColourScale>()), FMapping(std::make_unique<TMapping>()), FCartogList(std::make_unique<TCartogList>())
{
    FRaster.SetPixelFormat(TPixelFormat::pf24bit);
    FRaster.SetWidth(8640);
    FRaster.SetHeight(4320);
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

bool TProductViewer::LoadProduct(const std::string& fileName, TLoadFeedback& feedback)
{
    WaitGuard wait(feedback);
    std::string name = fileName;
    if (UpperCaseAscii(ExtensionOf(name)) == CompressedExtension && !ResolveCompressed(name, feedback)) {
        wait.End();
        feedback.ShowMessage("Error with file:  " + name);
        return false;
    }

    FScale->Build();
    FRaster.SetHeight(0);
    FRaster.SetWidth(0);
    FProductGrid = 0;
    DecodeFile(name, feedback);
    wait.End();

    DrawOverlays();
    FCaption = std::string(BaseCaption) + " - " + FileNamePart(name);
    return true;
}

bool TProductViewer::ResolveCompressed(std::string& name, TLoadFeedback& feedback)
{
    const std::string twin = ChangeExtension(name, TwinExtension);
    if (TwinIsCurrent(name, twin)) {
        name = twin;
        return true;
    }
    try {
        feedback.ShowDecompressing(true);
        if (DecompressBZ2File(name)) {
            // Replaces a stale twin in one step.
            std::error_code ignored;
            fs::rename(ChangeExtension(name, ""), twin, ignored);
        }
        feedback.ShowDecompressing(false);
        name = twin;
        return true;
    } catch (...) {
        // Whatever went wrong, the person is told which file failed; the
        // raster, tables and caption stay as they were.
        feedback.ShowDecompressing(false);
        return false;
    }
}

void TProductViewer::DecodeFile(const std::string& name, TLoadFeedback& feedback)
{
    std::error_code error;
    if (fs::is_directory(name, error))
        throw EProductFile("\"" + name + "\" is a folder, not a product file");

    TMemMapStream stream(name);
    stream.SetReadOnly(true);
    stream.SetActive(true);
    const auto* memory = static_cast<const std::uint8_t*>(stream.Memory());
    const std::uint64_t size = stream.MapSize();

    // A file too short to hold the marker cannot carry the right one.
    const bool hasMarker = size >= ProductLayout::MarkerEnd;
    const std::uint16_t marker = hasMarker ? ReadMarker(memory) : 0;

    const ProductLayout::TGrid grid = ProductLayout::GridForSize(size);
    FRaster.SetHeight(grid.Rows);
    FRaster.SetWidth(grid.Columns);
    FProductGrid = grid.ProductGrid;
    FMapping->SetHeight(FRaster.Height());
    FMapping->SetWidth(FRaster.Width());

    if (marker != ProductLayout::RasterOffset) {
        feedback.ShowMessage("Unexpected data format");
        return;
    }
    if (FRaster.Empty())
        return;
    const ProductLayout::TCellEncoding encoding = ProductLayout::EncodingForName(name);
    if (size < ProductLayout::RequiredSize(grid, encoding)) {
        feedback.ShowMessage(CutShortMessage(name, size, grid, encoding));
        return;
    }
    DecodeCells(memory + marker, encoding, *FScale, FRaster);
}

void TProductViewer::DrawOverlays()
{
    FRaster.Canvas().Pen.Color = clGray;
    FCartogList->Draw(FRaster, 0, 0);
    FScale->DrawColourScale(FRaster);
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

} // namespace quorin
