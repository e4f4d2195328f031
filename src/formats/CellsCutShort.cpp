// SPDX-License-Identifier: GPL-3.0-or-later
#include "CellsCutShort.h"

#include "FileNames.h"
#include "ProductLayout.h"
#include "ShrinkGuard.h"

#include <sys/stat.h>

namespace quorin {

namespace {

// Notices that a product's file shrank under its reader and swaps the cells for a notice.
// DropCellsCutShort asks CellsCutShort first, then has ShrunkMessage word the notice from the
// file's present size and the model's grid.
std::string ShrunkMessage(const TProductModel& model)
{
    const std::string name = FileNamePart(model.FileName);
    struct stat info {};
    if (::stat(model.FileName.c_str(), &info) != 0)
        return "File cut short: " + name + " went away while it was read.";
    // Only the raw layout leaves its cells in the mapped file.
    const ProductLayout::TGrid grid{model.Rows, model.Columns, model.ProductGrid};
    // Every cell type other than Index16BE is reported with the float width.
    const auto encoding = model.CellType == TCellType::Index16BE ? ProductLayout::TCellEncoding::ScaledIndex
                                                                 : ProductLayout::TCellEncoding::Float;
    return ProductLayout::CutShortMessage(model.FileName, std::uint64_t(info.st_size), grid, encoding);
}

} // namespace

bool CellsCutShort(const TProductModel& model)
{
    return model.Cells != nullptr && RegionShrunk(model.Cells);
}

bool DropCellsCutShort(TReadResult& read)
{
    if (!read.Model || !CellsCutShort(*read.Model))
        return false;
    read.Notice = ShrunkMessage(*read.Model);
    read.NoticeReason = "The file shrank while it was being read.";
    // The pointer goes before the owner that may release its memory. With Cells null,
    // CellsCutShort answers false, so a second call leaves the notice alone.
    read.Model->Cells = nullptr;
    read.Model->CellOwner.reset();
    return true;
}

} // namespace quorin
