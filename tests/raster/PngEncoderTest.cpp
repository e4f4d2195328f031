#include "Bitmap.h"
#include "PngEncoder.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace quorin;

namespace {

// Smooth gradients with noise and flat runs, so that every filter has
// something to predict and something it cannot.
void Fill(TBitmap& bitmap)
{
    std::uint32_t state = 7;
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* line = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const bool flat = (x / 7 + y / 5) % 3 == 0;
            line[3 * x] = flat ? 24 : std::uint8_t(x * 3 + y);
            line[3 * x + 1] = flat ? 24 : std::uint8_t(y * 2);
            line[3 * x + 2] = flat ? 24 : std::uint8_t(state >> 24);
        }
    }
}

} // namespace

TEST(PngEncoder, DecodesToTheSamePixelsWithEveryFilterAndThreadCount)
{
    using F = TPngOptions::TFilter;
    struct Case { int width, height; F filter; int level; unsigned threads; };
    const Case cases[] = {
        {1, 1, F::Up, 1, 0},     {5, 3, F::None, 1, 1},   {97, 64, F::Sub, 1, 2},  {97, 65, F::Up, 1, 2},
        {300, 200, F::Up, 6, 3}, {300, 200, F::Sub, 0, 4}, {33, 129, F::None, 9, 2}, {640, 1, F::Up, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " filter " + std::to_string(int(c.filter)) +
                     " level " + std::to_string(c.level) + " threads " + std::to_string(c.threads));
        TBitmap bitmap;
        bitmap.SetSize(c.width, c.height);
        Fill(bitmap);
        const std::vector<std::uint8_t> png = EncodePng(bitmap, {c.filter, c.level, c.threads});
        QImage image;
        ASSERT_TRUE(image.loadFromData(png.data(), int(png.size()), "PNG"));
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < c.height; ++y) {
            const uchar* decoded = rgb.constScanLine(y);
            const std::uint8_t* source = bitmap.ScanLine(y);
            for (int x = 0; x < c.width; ++x)
                ASSERT_TRUE(decoded[3 * x] == source[3 * x + 2] && decoded[3 * x + 1] == source[3 * x + 1] &&
                            decoded[3 * x + 2] == source[3 * x])
                    << x << "," << y;
        }
    }
}

TEST(PngEncoder, TheStreamIsStandard)
{
    // The layout a strict reader checks: signature, IHDR first with the
    // size, RGB at 8 bits, IEND last.
    TBitmap bitmap;
    bitmap.SetSize(70, 130);
    Fill(bitmap);
    const std::vector<std::uint8_t> png = EncodePng(bitmap);
    ASSERT_GT(png.size(), 45u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(png[19], 70);
    EXPECT_EQ(png[23], 130);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 2);
    EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
    TBitmap empty;
    EXPECT_TRUE(EncodePng(empty).empty());
}
