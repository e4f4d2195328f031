// SPDX-License-Identifier: GPL-3.0-or-later
// On a screen of two pixels per widget pixel the views are drawn at the
// screen's own pixels, not drawn at one and blown up; the read-out keeps to
// widget pixels.
#include "Bitmap.h"
#include "PointerReadout.h"
#include "ProductFixture.h"
#include "TempDir.h"
#include "WindowFixture.h"
#include "ZelMapping.h"

#include <cmath>

using namespace quorin;

namespace {

TColor ColourOf(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return RGBColour(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

} // namespace

TEST(HighDensityScreen, TheNativeViewShowsAnImagePixelPerScreenPixel)
{
    PatternWindow w;
    ASSERT_EQ(w.form.ImageDisplay->devicePixelRatioF(), 2) << "run with a scale factor of 2";
    const TZoom zoom{1, 3};
    w.form.SetZoom(zoom);
    w.form.ScrollBoxDisplay->horizontalScrollBar()->setValue(0);
    w.form.ScrollBoxDisplay->verticalScrollBar()->setValue(0);
    const QImage shown = w.form.ImageDisplay->grab(QRect(0, 0, 50, 40)).toImage().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(shown.size(), QSize(100, 80));
    const TBitmap& raster = w.form.Document().Raster();
    // Each screen pixel spans 1.5 image pixels: the one under its centre.
    for (int y = 0; y < 80; y += 3)
        for (int x = 0; x < 100; x += 7)
            ASSERT_EQ(ColourOf(shown, x, y), raster.Pixel(int((x + 0.5) * 1.5), int((y + 0.5) * 1.5))) << x << "," << y;
}

TEST(HighDensityScreen, AReprojectedViewIsDrawnAtTheScreensPixels)
{
    PatternWindow w;
    w.form.SetPreset(TViewPreset::Globe);
    QTest::qWait(10);
    w.form.ImageDisplay->EnsurePicture();
    const QRect part = w.form.ImageDisplay->PictureRect();
    const TBitmap& picture = w.form.ImageDisplay->Picture();
    ASSERT_FALSE(part.isEmpty());
    EXPECT_EQ(QSize(picture.Width(), picture.Height()), part.size() * 2);
    const QImage shown = w.form.ImageDisplay->grab(part).toImage().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(shown.size(), part.size() * 2);
    for (int y = 0; y < shown.height(); y += 13)
        for (int x = 0; x < shown.width(); x += 11)
            ASSERT_EQ(ColourOf(shown, x, y), picture.Pixel(x, y)) << x << "," << y;

    // The read-out names the place under the widget point.
    const QPoint widget = part.center() + QPoint(17, -9);
    w.MoveMouse(widget.x(), widget.y());
    TMapping mapping = w.form.ViewMapping();
    float lon = 0, lat = 0;
    ASSERT_TRUE(mapping.PixelToGeo(widget.x(), widget.y(), lon, lat));
    EXPECT_EQ(w.Panel0().toStdString(), PositionText(lat, lon));
    EXPECT_FALSE(w.Panel1().isEmpty()) << "the colour under the point reads out";
}
