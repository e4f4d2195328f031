// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductError.h"

#include "LoadFeedback.h"

namespace quorin {

std::string ReasonOf(const std::exception& error)
{
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        return inner.what();
    } catch (...) {
    }
    // Reached when error nests nothing, since rethrow_if_nested then simply returns, or when what
    // it nests is not a std::exception.
    return {};
}

void ShowError(TLoadFeedback& feedback, const std::exception& error)
{
    feedback.ShowProblem(error.what(), ReasonOf(error));
}

} // namespace quorin
