// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandProduct.h"

#include "ConsoleFeedback.h"
#include "ProductError.h"

namespace quorin {

// Returns nothing once a failed decompression or a notice has been shown through `feedback`; other
// exceptions pass on to the caller.
std::optional<TOpenedProduct> OpenForCommand(const std::string& product, const TReadOptions& read,
                                             TConsoleFeedback& feedback, TTwinPolicy twin)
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
    // A product read with a notice is refused as a whole, so a command does not go on with one
    // that has a problem.
    if (const TReadResult& result = opened->Read; !result.Notice.empty()) {
        feedback.ShowProblem(result.Notice, result.NoticeReason);
        return std::nullopt;
    }
    return opened;
}

} // namespace quorin
