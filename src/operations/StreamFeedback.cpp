// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamFeedback.h"

#include "ProductError.h"

#include <ostream>

namespace quorin {

void TStreamFeedback::ShowProblem(const std::string& text, const std::string& reason)
{
    FErrors << text << "\n";
    if (!reason.empty())
        FErrors << reason << "\n";
    Failed = true;
}

void TStreamFeedback::ShowNote(const std::string& text)
{
    // Leaves `Failed` as it was, unlike ShowProblem.
    FErrors << text << "\n";
}

void TStreamFeedback::ShowError(const std::exception& error)
{
    quorin::ShowError(*this, error);
}

// A status the work returns is passed on as it is; `Failed` is not consulted here.
int RunReportingErrors(TStreamFeedback& feedback, std::ostream& errors, const std::function<int()>& work)
{
    try {
        return work();
    } catch (const std::exception& e) {
        feedback.ShowError(e);
    } catch (...) {
        // What is not a std::exception has no text to show, so a fixed line goes straight to
        // `errors`.
        errors << "An unknown error occurred.\n";
    }
    return 1;
}

} // namespace quorin
