#include "ProductFixture.h"
#include "ProductViewer.h"
#include "RenderCommand.h"
#include "TempDir.h"

#include <QImage>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace quorin;

TEST(RenderCommand, WritesTheRasterTheViewerShows)
{
    TempDir dir;
    std::vector<std::uint8_t> cells;
    for (int k = 0; k < 4320; ++k)
        AppendBigEndian16(cells, std::uint16_t(k * 15));
    const std::string product = dir.File("render.hdf");
    WriteProduct(product, SmallThreshold + 1, 2502, cells);
    std::ostringstream errors;
    ASSERT_EQ(RenderProduct(dir.File("out.png"), product, errors), 0) << errors.str();
    EXPECT_EQ(errors.str(), "");

    TProductViewer viewer;
    RecordingFeedback feedback;
    ASSERT_TRUE(viewer.LoadProduct(product, feedback));
    const QImage picture(QString::fromStdString(dir.File("out.png")));
    ASSERT_EQ(picture.width(), viewer.Raster().Width());
    ASSERT_EQ(picture.height(), viewer.Raster().Height());
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        const std::uint8_t* raster = viewer.Raster().ScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            ASSERT_TRUE(line[3 * x] == raster[3 * x + 2] && line[3 * x + 1] == raster[3 * x + 1] && line[3 * x + 2] == raster[3 * x])
                << x << "," << y;
    }
}

TEST(RenderCommand, FailuresExplainThemselvesAndReturnNonZero)
{
    TempDir dir;
    const std::string wrongMarker = dir.File("marker.hdf");
    WriteProduct(wrongMarker, SmallThreshold + 1, 2501);
    const std::string broken = dir.File("broken.bz2");
    std::ofstream(broken) << "not bzip2";
    const std::string tiny = dir.File("tiny.hdf");
    WriteProduct(tiny, 5000);
    struct Case { std::string product; std::string message; };
    const Case cases[] = {
        {wrongMarker, "Unexpected data format\n"},
        {broken, "Error with file:  " + broken + "\n"},
        {dir.File("missing.hdf"), ""},
        {dir.Path().string(), "is a folder"},
        {tiny, "too small"},
    };
    for (const Case& c : cases) {
        std::ostringstream errors;
        EXPECT_NE(RenderProduct(dir.File("out.png"), c.product, errors), 0) << c.product;
        EXPECT_FALSE(errors.str().empty()) << c.product;
        EXPECT_NE(errors.str().find(c.message), std::string::npos) << errors.str();
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));
    }
}

TEST(RenderCommand, AnUnwritablePictureIsAFailure)
{
    TempDir dir;
    const std::string product = dir.File("ok.hdf");
    WriteProduct(product, SmallThreshold + 1);
    std::ostringstream errors;
    EXPECT_NE(RenderProduct(dir.File("no-such-folder/out.png"), product, errors), 0);
    EXPECT_NE(errors.str().find("Cannot write"), std::string::npos);
}
