// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Font.h"

#include <QFont>
#include <QFontMetrics>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorin {

class TBitmap;

// Qt's font engine behind the canvas text operations. Text is drawn without
// antialiasing so that every letter pixel is exactly the font colour.
class TextRenderer {
public:
    // Points become pixels at this resolution, as on a desktop screen.
    static constexpr int DotsPerInch = 96;

    std::int32_t Width(const TFont& font, const std::string& text);
    std::int32_t Height(const TFont& font, const std::string& text);
    void Draw(TBitmap& bitmap, const TFont& font, std::int32_t x, std::int32_t y, const std::string& text);

    // Makes sure a GUI application object exists, on the offscreen platform
    // when the program has none of its own.
    static void EnsureApplication();

private:
    const QFont& QtFont(const TFont& font);
    const QFontMetrics& Metrics(const TFont& font);

    std::optional<TFont> FCachedFor;
    QFont FQtFont;
    std::unique_ptr<QFontMetrics> FMetrics;
};

} // namespace quorin
