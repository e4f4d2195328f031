// SPDX-License-Identifier: GPL-3.0-or-later
#include "CsvExport.h"

#include "AtomicFile.h"
#include "LoadFeedback.h"
#include "ProductError.h"

#include <charconv>
#include <string>

namespace quorin {

namespace {

// Written out in pieces of about this size: few system calls, little memory.
constexpr std::size_t BufferSize = 1 << 20;

// %.9g without the locale: a decimal comma would split the line's fields.
void AppendNumber(std::string& text, double value)
{
    // Nine significant digits need at most 16 characters, as in "-1.23456789e-308", so the buffer
    // cannot run short and the error code needs no test.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 9);
    // to_chars writes no terminating zero; its pointer alone marks the end of the digits.
    text.append(digits, result.ptr);
}

} // namespace

void WriteCsv(const TProductModel& model, const TExportCells& cells, TAtomicFile& file, TLoadFeedback* feedback)
{
    std::string text = "latitude,longitude,value\n";
    text.reserve(BufferSize + 128);
    for (std::int32_t r = 0; r < cells.Rows; ++r) {
        if (feedback) {
            if (feedback->Cancelled())
                throw ELoadCancelled();
            // Starts at 0 and stays below 1; the 1.0 is told only after the last write.
            feedback->Progress(double(r) / cells.Rows);
        }
        const std::int32_t row = cells.FirstRow + r;
        for (const std::int32_t column : cells.Columns) {
            const float value = ExportedValue(model, cells, row, column);
            // A cell that Keeps turns down arrives here as NaN, so this one test drops it too, as
            // long as IsMissing takes NaN for missing.
            if (model.IsMissing(value))
                continue;
            double lat = 0, lon = 0;
            model.CellCentre(row, column, lat, lon);
            AppendNumber(text, lat);
            text += ',';
            AppendNumber(text, lon);
            text += ',';
            AppendNumber(text, value);
            text += '\n';
        }
        // Tested after a whole row, so the text can pass BufferSize by up to a row.
        if (text.size() >= BufferSize) {
            file.Write(text.data(), text.size());
            text.clear();
        }
    }
    // The rest below BufferSize, or the header line alone when no cell was valid.
    file.Write(text.data(), text.size());
    if (feedback)
        feedback->Progress(1.0);
}

} // namespace quorin
