// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductOpening.h"

#include "StreamFeedback.h"
#include "ProductError.h"
#include "ProductLayout.h"
#include "RawProductReader.h"

#include <ostream>

namespace quorin {

// Opens a product for a command and turns the outcomes that end it into a problem told on the
// feedback and an empty optional. OpenOrReport makes the opening call and sifts its result, and
// OpenWhole builds on it by also demanding cells. WarnOfUnusedReadOptions runs on a model already
// opened, since its checks need the format and the bands found there.
std::optional<TOpenedProduct> OpenOrReport(const std::string& product, const TReadOptions& read,
                                             TLoadFeedback& feedback, TTwinPolicy twin)
{
    TOpenOptions options;
    options.Read = read;
    options.Twin = twin;
    std::optional<TOpenedProduct> opened;
    try {
        opened = OpenProduct(product, options, feedback);
    } catch (const EDecompressionFailed& failure) {
        feedback.ShowProblem(failure.what(), ReasonOf(failure));
        return std::nullopt;
    }
    // A notice ends the opening although a result was read, so a caller that gets a value knows
    // its notice is empty.
    if (const TReadResult& result = opened->Read; !result.Notice.empty()) {
        feedback.ShowProblem(result.Notice, result.NoticeReason);
        return std::nullopt;
    }
    return opened;
}

// The two checks are independent and may both write. With a wavelength and a band number both set,
// the second names --wavelength alone.
void WarnOfUnusedReadOptions(const TReadOptions& read, const TProductModel& model, std::ostream& errors)
{
    // The raw layout holds one field and no variable names.
    if (!read.Variable.empty() && model.Format == TRawProductReader::Instance().Name())
        errors << "quorin: --variable has no effect on a " << model.Format << " product\n";
    // A band asked of a variable without bands would otherwise look obeyed.
    if ((read.Band.Wavelength || read.Band.Band > 0) && model.Bands.Shown == 0)
        errors << "quorin: " << (read.Band.Wavelength ? "--wavelength" : "--band") << " has no effect on " << model.Variable
               << ", which has no bands\n";
}

std::optional<TOpenedProduct> OpenWhole(const std::string& product, const TReadOptions& options, TLoadFeedback& feedback)
{
    std::optional<TOpenedProduct> opened = OpenOrReport(product, options, feedback);
    // The problem has already been told by OpenOrReport; telling it here would repeat it.
    if (!opened)
        return std::nullopt;
    TReadResult& read = opened->Read;
    if (!read.Model->HasCells()) {
        feedback.ShowProblem("No raster to read: the file is too small to hold a product grid.", ProductLayout::NoGridReason());
        return std::nullopt;
    }
    return opened;
}

} // namespace quorin
