#include "ProductPainter.h"

#include "Bitmap.h"
#include "ColourScale.h"
#include "DisplayScale.h"
#include "Utils.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quorin {

namespace {

void IndexRow(const std::uint8_t* p, std::uint8_t* pixel, std::int32_t width, const TColourScale& scale)
{
    for (std::int32_t c = 0; c < width; ++c, p += 2, pixel += 3) {
        const unsigned k = (unsigned(p[0]) << 8) | p[1];
        std::memcpy(pixel, &scale.ColourTable[k], 3);
    }
}

void BigEndianFloatRow(const std::uint8_t* p, std::uint8_t* pixel, std::int32_t width, const TColourScale& scale)
{
    for (std::int32_t c = 0; c < width; ++c, p += 4, pixel += 3) {
        std::uint32_t word = 0;
        std::memcpy(&word, p, 4);
        std::memcpy(pixel, &scale.ColourOf(std::bit_cast<float>(Swap32(word))), 3);
    }
}

template <class Scale>
void FloatRow(const std::uint8_t* p, std::uint8_t* pixel, std::int32_t width, const Scale& scale)
{
    for (std::int32_t c = 0; c < width; ++c, p += 4, pixel += 3) {
        float value = 0;
        std::memcpy(&value, p, 4);
        std::memcpy(pixel, &scale.ColourOf(value), 3);
    }
}

void PaintRowRange(const TProductModel& model, const TCellColours& colours, TBitmap& bitmap, std::int32_t firstRow, std::int32_t endRow,
                   std::int32_t width)
{
    const std::size_t rowBytes = std::size_t(model.Columns) * model.CellWidth();
    for (std::int32_t r = firstRow; r < endRow; ++r) {
        const std::uint8_t* cells = model.Cells + std::size_t(r) * rowBytes;
        std::uint8_t* scanline = bitmap.ScanLine(r);
        switch (model.CellType) {
        case TCellType::Index16BE:
            IndexRow(cells, scanline, width, colours.Chlorophyll);
            break;
        case TCellType::Float32BE:
            BigEndianFloatRow(cells, scanline, width, colours.Chlorophyll);
            break;
        case TCellType::Float32:
            if (model.Scale == TValueScale::Chlorophyll)
                FloatRow(cells, scanline, width, colours.Chlorophyll);
            else
                FloatRow(cells, scanline, width, colours.Display);
            break;
        }
    }
}

// Fewer rows than this are painted on the calling thread alone: starting a
// thread would cost more than it saves.
constexpr std::int32_t RowsPerThread = 64;

} // namespace

void PaintRows(const TProductModel& model, const TCellColours& colours, TBitmap& bitmap, std::int32_t firstRow, std::int32_t endRow)
{
    if (!model.HasCells())
        return;
    const std::int32_t width = std::min(bitmap.Width(), model.Columns);
    endRow = std::min({endRow, bitmap.Height(), model.Rows});
    firstRow = std::max(firstRow, 0);
    if (firstRow >= endRow) {
        bitmap.Modified();
        return;
    }
    // Rows are independent of each other: a large range is shared out among
    // the processors in contiguous parts.
    const std::int32_t rows = endRow - firstRow;
    const std::int32_t parts = std::clamp<std::int32_t>(rows / RowsPerThread, 1, std::int32_t(std::max(1u, std::thread::hardware_concurrency())));
    const auto partStart = [&](std::int32_t part) { return firstRow + std::int32_t(std::int64_t(rows) * part / parts); };
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto paintPart = [&](std::int32_t part) {
        try {
            PaintRowRange(model, colours, bitmap, partStart(part), partStart(part + 1), width);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    std::vector<std::int32_t> ownParts = {0};
    for (std::int32_t part = 1; part < parts; ++part) {
        try {
            helpers.emplace_back(paintPart, part);
        } catch (const std::system_error&) {
            ownParts.push_back(part); // no thread to spare: painted here
        }
    }
    for (const std::int32_t part : ownParts)
        paintPart(part);
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
    bitmap.Modified();
}

void PaintNative(const TProductModel& model, const TCellColours& colours, TBitmap& bitmap)
{
    bitmap.SetHeight(model.Rows);
    bitmap.SetWidth(model.Columns);
    PaintRows(model, colours, bitmap, 0, model.Rows);
}

} // namespace quorin
