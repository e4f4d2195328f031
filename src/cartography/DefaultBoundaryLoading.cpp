// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZelCartography.h"

#include <iostream>

namespace quorin {

namespace {

// What is wrong with the file just loaded; "" when it loaded whole.
std::string Fault(const TCartogList& list)
{
    if (list.Count() == 0)
        return "holds no lines";
    if (list.StoppedShort())
        return "stops short: its lines are incomplete";
    return {};
}

} // namespace

void TCartogList::LoadDefaultFile()
{
    FWarning.clear();
    std::string partial; // the first file that gave some lines
    for (std::size_t i = 0; i < DefaultFileNames.size(); ++i) {
        const std::string& file = DefaultFileNames[i];
        Clear(); // a file too short for its tag leaves the list as it was
        LoadFromFile(file);
        const std::string fault = Fault(*this);
        if (fault.empty())
            return;
        if (partial.empty() && Count() > 0)
            partial = file;
        // A damaged copy found first would otherwise hide a good one behind
        // it, and the map would lack its lines without a word.
        const bool last = i + 1 == DefaultFileNames.size();
        const std::string warning =
            "The boundary file " + file + " " + fault + (last ? "." : "; the next place in the search is tried.");
        std::cerr << "Warning: " << warning << "\n";
        FWarning += (FWarning.empty() ? "" : "\n") + warning;
    }
    // No file loaded whole: some lines are better than none.
    if (!partial.empty() && partial != DefaultFileNames.back()) {
        Clear();
        LoadFromFile(partial);
    }
}

} // namespace quorin
