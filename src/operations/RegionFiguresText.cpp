// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionFiguresText.h"

#include "ComparisonText.h"

#include <ostream>

namespace quorin {

std::string RegionBoxText(const TGeoRegion& region)
{
    return FigureText(region.West) + ", " + FigureText(region.South) + ", " + FigureText(region.East) + ", " +
           FigureText(region.North);
}

// Figures of a region without a valid cell print as nan, as a comparison's
// do; the geometric mean means something only for a variable that varies
// by factors.
void WriteRegionFigures(const TRegionStatistics& s, std::ostream& out)
{
    out << "Cells: " << s.Cells << "\n"
        << "Valid cells: " << s.Valid << "\n"
        << "Fill cells: " << s.Missing << "\n"
        << "Minimum: " << FigureText(s.Min) << "\n"
        << "Maximum: " << FigureText(s.Max) << "\n"
        << "Mean: " << FigureText(s.Mean) << "\n"
        << "Area-weighted mean: " << FigureText(s.AreaWeightedMean) << "\n";
    if (s.Logarithmic)
        out << "Geometric mean: " << FigureText(s.GeometricMean) << "\n";
    out << "Median: " << FigureText(s.Median) << "\n"
        << "Percentiles 5 25 75 95:";
    for (double p : s.Percentiles)
        out << " " << FigureText(p);
    out << "\n";
}

} // namespace quorin
