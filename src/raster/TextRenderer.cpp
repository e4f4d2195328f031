// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextRenderer.h"

#include "Bitmap.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace quorin {

namespace {
constexpr int DotsPerMetre = 3780; // 96 dots per inch

QImage MeasuringDevice()
{
    QImage image(1, 1, QImage::Format_BGR888);
    image.setDotsPerMeterX(DotsPerMetre);
    image.setDotsPerMeterY(DotsPerMetre);
    return image;
}
} // namespace

void TextRenderer::EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QGuiApplication keeps references to argc and argv, so they must live as long as the
    // application; hence the statics.
    static int argc = 3;
    static char arg0[] = "quorin", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static QGuiApplication application(argc, argv);
}

const QFont& TextRenderer::QtFont(const TFont& font)
{
    if (!FCachedFor || !(*FCachedFor == font) ) {
        EnsureApplication();
        FQtFont = QFont(QString::fromStdString(font.Name));
        FQtFont.setPointSize(font.Size > 0 ? font.Size : TFont::DefaultSize);
        FQtFont.setStyleStrategy(QFont::NoAntialias);
        FQtFont.setHintingPreference(QFont::PreferFullHinting);
        static QImage device = MeasuringDevice();
        // Measured against a device with the same resolution as Draw's view, so that widths agree
        // with what is painted.
        FMetrics = std::make_unique<QFontMetrics>(FQtFont, &device);
        FCachedFor = font;
    }
    return FQtFont;
}

const QFontMetrics& TextRenderer::Metrics(const TFont& font)
{
    QtFont(font);
    return *FMetrics;
}

std::int32_t TextRenderer::Width(const TFont& font, const std::string& text)
{
    return Metrics(font).horizontalAdvance(QString::fromStdString(text));
}

std::int32_t TextRenderer::Height(const TFont& font, const std::string&)
{
    return Metrics(font).height();
}

void TextRenderer::Draw(TBitmap& bitmap, const TFont& font, std::int32_t x, std::int32_t y, const std::string& text)
{
    if (bitmap.Empty() || text.empty())
        return;
    const QFont& qtFont = QtFont(font);
    // FMetrics is set only inside QtFont, so the call above must come first.
    const int ascent = FMetrics->ascent();
    // The bitmap's own memory, seen as an image: nothing is copied.
    QImage view(bitmap.Bits(), bitmap.Width(), bitmap.Height(), qsizetype(bitmap.Stride()), QImage::Format_BGR888);
    view.setDotsPerMeterX(DotsPerMetre);
    view.setDotsPerMeterY(DotsPerMetre);
    QPainter painter(&view);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(qtFont);
    painter.setPen(QColor(RedOf(font.Color), GreenOf(font.Color), BlueOf(font.Color)));
    // The caller's y is the top of the text, but drawText takes the baseline: y 10 with ascent 12
    // draws at 22.
    painter.drawText(QPoint(x, y + ascent), QString::fromStdString(text));
}

} // namespace quorin
