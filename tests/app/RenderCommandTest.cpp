/*
 * Runs RenderProduct on small made-up products and checks what it hands back: the picture file,
 * the error text and the return code. Each test writes its input with WriteProduct into a TempDir
 * of its own, so a picture from another test cannot be mistaken for its result. The first test
 * reads the picture back and compares rows 0 and 1 pixel by pixel; the other two need a non-zero
 * return and a message.
 */
#include "ProductFixture.h"
#include "RenderCommand.h"
#include "TempDir.h"

#include <QImage>
#include <fstream>
#include <limits>
#include <gtest/gtest.h>
#include <sstream>

using namespace quorin;

// The picture is checked against colours known without the viewer: the
// scale's stated ends and its grey and black for what lies outside it.
TEST(RenderCommand, WritesTheCellsInTheScalesColours)
{
    struct Rgb { int red, green, blue; };
    const Rgb lowest{255, 51, 85}, highest{255, 85, 51}, grey{24, 24, 24}, black{0, 0, 0};
    struct Cell { float value; Rgb colour; };
    struct Case {
        const char* name;
        const char* file;
        std::uint64_t size;
        std::vector<Cell> row; // repeated along row 0
        Rgb rest;              // the zero cells of row 1
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"index cells", "render.hdf", SmallThreshold + 1,
         {{0, lowest}, {64986, highest}, {64987, grey}, {65000, grey}, {65535, grey}}, lowest},
        {"float cells", "A2023.L3m_MO_CHL_chlor_a_9km.hdf", FloatSmallGridSize,
         {{0.01f, lowest}, {60, highest}, {0, black}, {-32767, black}, {nan, black}, {61, grey}, {100, black}}, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The size alone decides how the cells are written: four-byte floats for the float grid,
        // 16-bit numbers for the other.
        const bool floats = c.size == FloatSmallGridSize;
        std::vector<std::uint8_t> cells;
        // 4320 cells fill row 0 exactly, so row 1 keeps its zero cells. With five index values,
        // column 7 holds entry 7 % 5 = 2, which is 64987 and grey.
        for (int x = 0; x < 4320; ++x) {
            const float value = c.row[std::size_t(x) % c.row.size()].value;
            if (floats)
                AppendBigEndianFloat(cells, value);
            else
                AppendBigEndian16(cells, std::uint16_t(value));
        }
        const std::string product = dir.File(c.file);
        WriteProduct(product, c.size, 2502, cells);
        std::ostringstream errors;
        ASSERT_EQ(RenderProduct(dir.File("out.png"), product, errors), 0) << errors.str();
        EXPECT_EQ(errors.str(), "");

        // RGB888 fixes three bytes a pixel in the order red, green, blue, which the step of 3 * x
        // and the comparison rely on.
        const QImage picture = QImage(QString::fromStdString(dir.File("out.png"))).convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(picture.width(), 4320);
        ASSERT_EQ(picture.height(), 2160);
        const auto matches = [](const uchar* pixel, const Rgb& colour) {
            return pixel[0] == colour.red && pixel[1] == colour.green && pixel[2] == colour.blue;
        };
        for (int x = 0; x < picture.width(); ++x) {
            ASSERT_TRUE(matches(picture.constScanLine(0) + 3 * x, c.row[std::size_t(x) % c.row.size()].colour)) << "x " << x;
            ASSERT_TRUE(matches(picture.constScanLine(1) + 3 * x, c.rest)) << "x " << x;
        }
    }
}

TEST(RenderCommand, FailuresExplainThemselvesAndReturnNonZero)
{
    TempDir dir;
    const std::string wrongMarker = dir.File("marker.hdf");
    WriteProduct(wrongMarker, SmallThreshold + 1, 2501);
    const std::string broken = dir.File("broken.bz2");
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // rendered.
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
        // The cases share one output name, so a picture left behind by one would fail the later
        // ones too.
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
