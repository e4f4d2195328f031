#include "ConsoleFeedback.h"

#include "ProductError.h"

#include <ostream>

namespace quorin {

void TConsoleFeedback::ShowProblem(const std::string& text, const std::string& reason)
{
    FErrors << text << "\n";
    if (!reason.empty())
        FErrors << reason << "\n";
    Failed = true;
}

void TConsoleFeedback::ShowError(const std::exception& error)
{
    ShowProblem(error.what(), ReasonOf(error));
}

} // namespace quorin
