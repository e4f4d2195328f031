// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quorin {

// Rows [firstRow, endRow) of `layout` hold their final cells. `layout` is
// the grid guessed from the first bytes; its cells are readable during the
// call only.
using TEarlyRows = std::function<void(const TProductModel& layout, std::int32_t firstRow, std::int32_t endRow)>;

// Follows the rows of a raw product while its .bz2 is still being
// decompressed: as the twin's first bytes become final, the rows they hold
// are handed on, so that a view can fill in from the top.
//
// The file's size, which chooses the grid, is known only at the end, so the
// grid and the cells are taken from what the first bytes and the name tell:
// the raster length in an HDF4 header gives both, else a "4km" or "9km" in
// the name gives the grid and the name rule the cells. A file whose
// marker is wrong, or whose grid cannot be told, gets no preview. The
// product read at the end decides: rows painted here are kept only when it
// has the layout guessed here (Matches).
class TRawPreview {
public:
    // `twinPath` names the file being written (it chooses the cell
    // encoding when the header does not); `rows` hears of each new band of final rows, in order from
    // row 0.
    TRawPreview(std::string twinPath, TEarlyRows rows);
    ~TRawPreview();
    TRawPreview(const TRawPreview&) = delete;
    TRawPreview& operator=(const TRawPreview&) = delete;

    // The first `bytesFinal` bytes of the file behind `handle` (readable,
    // and the same file at every call) hold their final contents.
    void Final(int handle, std::uint64_t bytesFinal);

    // Lets go of the file once it is complete (the product read at the end
    // maps it again).
    void Release();

    // Rows [0, RowsFinal()) have been handed on.
    std::int32_t RowsFinal() const { return FRowsFinal; }
    // True when `model` has the grid and cells that the preview guessed, so
    // that the rows handed on are already the model's.
    bool Matches(const TProductModel& model) const;

private:
    bool Start(int handle);
    void Unmap();

    std::string FTwinPath;
    TEarlyRows FRows;
    bool FStarted = false; // the header has been looked at
    TProductModel FModel;  // the layout guessed; cells in the mapping until Release
    void* FMap = nullptr;
    std::size_t FMapSize = 0;
    std::int32_t FRowsFinal = 0;
};

} // namespace quorin
