// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComparisonText.h"

#include "FileNames.h"

#include <cstdio>
#include <ostream>

namespace quorin {

std::string FigureText(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// The ratio-based figures other than the median mean something only for a
// variable that varies by factors.
void WriteComparison(const TProductComparison& comparison, const std::string& other, std::ostream& out)
{
    const TComparisonStatistics& s = comparison.Statistics;
    out << "Compared with: " << FileNamePart(other) << "\n"
        << "Operation: " << ComparisonName(comparison.Operation) << "\n"
        << "Compared cells: " << s.Compared << "\n"
        << "Mean difference: " << FigureText(s.MeanDifference) << "\n"
        << "Median ratio: " << FigureText(s.MedianRatio) << "\n";
    if (comparison.Logarithmic)
        out << "Bias: " << FigureText(s.Bias) << "\n"
            << "Mean absolute error: " << FigureText(s.MeanAbsoluteError) << "\n"
            << "Correlation of log10 values: " << FigureText(s.LogCorrelation) << "\n";
}

} // namespace quorin
