#pragma once
#include "ProductModel.h"
#include "ProductPainter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quorin {

class TBitmap;

// Paints the rows of a raw product while its .bz2 is still being
// decompressed: as the twin's first bytes become final, the rows they hold
// are coloured into the raster, so that the map fills in from the top.
//
// The file's size, which chooses the grid, is known only at the end, so the
// grid is taken from what the first bytes and the name tell: the raster
// length in an HDF4 header, else a "4km" or "9km" in the name. A file whose
// marker is wrong, or whose grid cannot be told, gets no preview. The
// product read at the end decides: rows painted here are kept only when it
// has the layout guessed here (Matches).
class TRawPreview {
public:
    // `twinPath` names the file being written (it chooses the cell
    // encoding); `rowsReady` hears of the rows painted so far, counted from
    // row 0, after each new band. The raster is sized at the first band.
    TRawPreview(std::string twinPath, const TCellColours& colours, TBitmap& raster,
                std::function<void(std::int32_t rowsReady)> rowsReady);
    ~TRawPreview();
    TRawPreview(const TRawPreview&) = delete;
    TRawPreview& operator=(const TRawPreview&) = delete;

    // The first `bytesFinal` bytes of the file behind `handle` (readable,
    // and the same file at every call) hold their final contents.
    void Final(int handle, std::uint64_t bytesFinal);

    // Lets go of the file once it is complete (the product read at the end
    // maps it again); the painted rows stay.
    void Release();

    // Rows [0, RowsPainted()) of the raster are painted.
    std::int32_t RowsPainted() const { return FRowsPainted; }
    // True when `model` has the grid and cells that the preview painted, so
    // that its painted rows are already the model's.
    bool Matches(const TProductModel& model) const;

private:
    bool Start(int handle);
    void Unmap();

    std::string FTwinPath;
    TCellColours FColours;
    TBitmap& FRaster;
    std::function<void(std::int32_t)> FRowsReady;
    bool FStarted = false; // the header has been looked at
    TProductModel FModel;  // the layout guessed; cells in the mapping until Release
    void* FMap = nullptr;
    std::size_t FMapSize = 0;
    std::int32_t FRowsPainted = 0;
};

} // namespace quorin
