/*
 * Notices that the mapped file under a product's cells has shrunk, and turns such a read into one
 * without cells but with a notice. The notice is put together from the model's path, size and cell
 * width, then the cells are let go.
 */
#include "CellsCutShort.h"

#include "FileNames.h"
#include "ProductLayout.h"
#include "ShrinkGuard.h"

#include <cstdio>

#include <sys/stat.h>

namespace quorin {

namespace {

std::string ShrunkMessage(const TProductModel& model)
{
    const std::string name = FileNamePart(model.FileName);
    struct stat info {};
    if (::stat(model.FileName.c_str(), &info) != 0)
        return "File cut short: " + name + " went away while it was read.";
    // Only the raw layout leaves its cells in the mapped file.
    const unsigned long long needed = ProductLayout::RasterOffset + std::uint64_t(model.Rows) * std::uint64_t(model.Columns) * model.CellWidth();
    // The file name is joined on outside this buffer, so a long one cannot be cut off by its size.
    char text[256];
    std::snprintf(text, sizeof text, " holds %llu bytes, but a product of %d x %d cells of %d bytes needs %llu.",
                  static_cast<unsigned long long>(info.st_size), model.Columns, model.Rows, int(model.CellWidth()), needed);
    return "File cut short: " + name + text;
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
    // The pointer is cleared before its owner lets go, so the model never points at released
    // memory.
    read.Model->Cells = nullptr;
    read.Model->CellOwner.reset();
    return true;
}

} // namespace quorin
