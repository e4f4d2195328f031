// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleFeedback.h"

#include "ProductError.h"

#include <ostream>

namespace quorin {

void TConsoleFeedback::ShowProblem(const std::string& text, const std::string& reason)
{
    FErrors << text << "\n";
    if (!reason.empty())
        FErrors << reason << "\n";
    // Stays set after the first problem; neither method here clears it.
    Failed = true;
}

void TConsoleFeedback::ShowError(const std::exception& error)
{
    ShowProblem(error.what(), ReasonOf(error));
}

// The result is what `work` returns, or 1 when it throws. Something thrown that is not a
// std::exception carries no text, hence the fixed line.
int RunReportingErrors(TConsoleFeedback& feedback, std::ostream& errors, const std::function<int()>& work)
{
    try {
        return work();
    } catch (const std::exception& e) {
        feedback.ShowError(e);
    } catch (...) {
        errors << "An unknown error occurred.\n";
    }
    return 1;
}

} // namespace quorin
