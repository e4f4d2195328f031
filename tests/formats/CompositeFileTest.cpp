// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompositeFile.h"
#include "LoadFeedback.h"
#include "NetCdfFixture.h"
#include "ProductReader.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace quorin;
namespace nf = ncfixture;

namespace {

struct TSilentFeedback : TLoadFeedback {
    void ShowMessage(const std::string&) override {}
};

double GlobalNumber(int nc, const char* name)
{
    double value = 0;
    nf::Check(nc_get_att_double(nc, NC_GLOBAL, name, &value), name);
    return value;
}

} // namespace

// The geospatial_* attributes give the outer edges of the cells written,
// half a step of the product's grid beyond the outer centres; a reader takes
// them for the grid's extent when a coordinate holds a single centre.
TEST(CompositeFile, TheGeospatialAttributesAreTheEdgesOfTheCellsWritten)
{
    struct Case {
        const char* name;
        TGeoRegion region;
        std::int32_t rows, columns;
        TGeoExtent edges;
    };
    const Case cases[] = {
        {"a box", {-10, -5, 10, 5}, 10, 20, {5, -5, -10, 10}},
        {"one row", {-10, 0.2, 10, 0.8}, 1, 20, {1, 0, -10, 10}},
        {"one column", {0.2, -5, 0.8, 5}, 10, 1, {5, -5, 0, 1}},
        {"one cell", {0.2, 0.2, 0.8, 0.8}, 1, 1, {1, 0, 0, 1}},
        {"across the antimeridian", {170, -5, -170, 5}, 10, 20, {5, -5, 170, 190}},
    };
    // The 1-degree global grid.
    TProductModel grid;
    grid.Rows = 180;
    grid.Columns = 360;
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCompositeAccumulator composite(CompositeWindow(grid, c.region), TCompositeMethod::Mean);
        ASSERT_EQ(composite.Window().Rows, c.rows);
        ASSERT_EQ(composite.Window().Columns.size(), std::size_t(c.columns));
        const std::string path = dir.File("composite.nc");
        TCompositeDescription description;
        description.Variable = "chlor_a";
        TSilentFeedback feedback;
        WriteCompositeFile(path, composite, description, feedback);

        int nc = -1;
        nf::Check(nc_open(path.c_str(), NC_NOWRITE, &nc), path);
        EXPECT_DOUBLE_EQ(GlobalNumber(nc, "geospatial_lat_min"), c.edges.South);
        EXPECT_DOUBLE_EQ(GlobalNumber(nc, "geospatial_lat_max"), c.edges.North);
        EXPECT_DOUBLE_EQ(GlobalNumber(nc, "geospatial_lon_min"), c.edges.West);
        EXPECT_DOUBLE_EQ(GlobalNumber(nc, "geospatial_lon_max"), c.edges.East);
        nc_close(nc);

        // Read back, the composite lies where its cells do.
        const TGeoExtent read = ReadProduct(path).Model->Extent;
        EXPECT_NEAR(read.North, c.edges.North, 1e-9);
        EXPECT_NEAR(read.South, c.edges.South, 1e-9);
        EXPECT_NEAR(read.West, c.edges.West, 1e-9);
        EXPECT_NEAR(read.East, c.edges.East, 1e-9);
    }
}
