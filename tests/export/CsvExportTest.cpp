// SPDX-License-Identifier: GPL-3.0-or-later
#include "CsvExport.h"

#include "AtomicFile.h"
#include "ExportGrid.h"
#include "TempDir.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace quorin;
namespace eg = exportgrid;
namespace rr = regionreference;

namespace {

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The three fields of a line, read in the C locale; false when the line is
// not three numbers and nothing else.
bool Fields(const std::string& line, double& lat, double& lon, float& value)
{
    const auto first = line.find(','), second = line.find(',', first + 1);
    if (first == std::string::npos || second == std::string::npos || line.find(',', second + 1) != std::string::npos)
        return false;
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    char comma1 = 0, comma2 = 0;
    in >> lat >> comma1 >> lon >> comma2 >> value;
    return in && in.peek() == EOF && comma1 == ',' && comma2 == ',';
}

} // namespace

// One line for every valid cell whose centre lies in the region and for no
// other, rows from the north and each row from the region's west edge on,
// the centre and the value given back exactly from nine digits. The raw
// layout's fill is left out as NaN is.
TEST(CsvExport, TheValidCellsOfTheRegionOneLineEach)
{
    struct Case {
        const char* name;
        double west, east; // the grid's
        TCellType type;
        rr::Box box;
    };
    const std::vector<Case> cases = {
        {"a box", -180, 180, TCellType::Float32, {0, 0, 30, 30}},
        {"raw cells, their fill left out", -180, 180, TCellType::Float32BE, {-60, -45, -20, -5}},
        {"across the seam", -180, 180, TCellType::Float32, {170, -10, -170, 10}},
        {"across 180 on a 0..360 grid", 0, 360, TCellType::Float32, {170, -10, -170, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const rr::Grid grid = eg::DistinctGrid(300, 600, 90, -90, c.west, c.east);
        const eg::ModelOf product(grid, c.type);
        TempDir dir;
        const std::string path = dir.File("values.csv");
        {
            TAtomicFile file(path);
            WriteCsv(product.Model, SelectExportCells(product.Model, TGeoRegion{c.box.West, c.box.South, c.box.East, c.box.North}), file);
            file.Commit();
        }
        const std::vector<std::string> lines = Lines(path);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "latitude,longitude,value");
        EXPECT_EQ(lines.size() - 1, eg::CellsInBox(grid, c.box, true));
        std::set<std::pair<int, int>> seen;
        std::pair<int, double> previous{-1, 0}; // row, longitude east of the box's west edge
        int wrong = 0;
        for (std::size_t k = 1; k < lines.size(); ++k) {
            double lat = 0, lon = 0;
            float value = 0;
            int row = -1, column = -1;
            const bool read = Fields(lines[k], lat, lon, value);
            const bool placed = read && eg::CellHolding(grid, lat, lon, row, column);
            const double height = 180.0 / 300, width = (c.east - c.west) / 600;
            const bool centred = placed && std::fabs(lat - (90 - (row + 0.5) * height)) < 1e-6 &&
                                 std::fabs(std::remainder(lon - (c.west + (column + 0.5) * width), 360)) < 1e-6;
            const float want = placed ? grid.Values[std::size_t(row) * 600 + std::size_t(column)] : NAN;
            const double east = std::fmod(lon - c.box.West + 720, 360);
            const bool inOrder = placed && (row > previous.first || (row == previous.first && east > previous.second));
            if (!centred || !eg::CentreInBox(grid, row, column, c.box) || std::isnan(want) ||
                std::bit_cast<std::uint32_t>(want) != std::bit_cast<std::uint32_t>(value) || !inOrder ||
                !seen.insert({row, column}).second) {
                EXPECT_LT(++wrong, 5) << "line " << k << ": " << lines[k];
            }
            previous = {row, east};
        }
        EXPECT_EQ(wrong, 0);
    }
}
