// SPDX-License-Identifier: GPL-3.0-or-later
// The graticule of the current projection: the two entry points and the
// order in which its parts are drawn.
#include "Bitmap.h"
#include "Canvas.h"
#include "GraticuleDrawer.h"
#include "ZelMapping.h"

namespace quorin {
namespace {

// Polar circles, tropics and equator, by member of the special-parallel set.
constexpr float SpecialLatitudes[5] = {66.56083f, 23.43917f, 0.0f, -23.43917f, -66.56083f};

// Bit n of members selects SpecialLatitudes[n]: 5 (binary 00101) draws 66.56083 and the equator.
// Bits above the fifth are ignored.
void DrawSpecialParallels(graticule::TGraticuleDrawer& drawer, TCanvas& canvas, std::uint8_t members)
{
    // SpecialParallel draws with whatever pen the canvas holds, so the dotted style is set here
    // and put back afterwards.
    const TPenStyle before = canvas.Pen.Style;
    canvas.Pen.Style = TPenStyle::psDot;
    for (int member = 0; member < 5; ++member)
        if (members & (1u << member))
            drawer.SpecialParallel(SpecialLatitudes[member]);
    canvas.Pen.Style = before;
}

} // namespace

void TMapping::DrawGraticule(TBitmap* Bitmap, std::int32_t LonStep, std::int32_t LatStep, TColor TextColour,
                             TColor LineColour, std::int32_t OffsetX, std::int32_t OffsetY, bool NoLabels,
                             std::uint8_t SpecialParallels, TColor OutlineColour)
{
    if (!Bitmap || FKind == pkUnknown)
        return;
    DrawGraticuleOnCanvas(&Bitmap->Canvas(), LonStep, LatStep, TextColour, LineColour, OffsetX, OffsetY, NoLabels,
                          SpecialParallels, OutlineColour);
    Bitmap->Modified();
}

void TMapping::DrawGraticuleOnCanvas(TCanvas* Canvas, std::int32_t LonStep, std::int32_t LatStep, TColor TextColour,
                                     TColor LineColour, std::int32_t OffsetX, std::int32_t OffsetY, bool NoLabels,
                                     std::uint8_t SpecialParallels, TColor OutlineColour)
{
    // The drawer divides its range bounds by the steps as integers, so a zero step must not get
    // through.
    if (!Canvas || LonStep == 0 || LatStep == 0)
        return;
    // A copy, because the name and size set below and the colours set by each label all change the
    // canvas's font. Pen colour and brush style are not restored.
    const TFont savedFont = Canvas->Font;
    // Each label is five overlapping text drawings; a filled background would let the later ones
    // wipe out the halo.
    Canvas->Brush.SetStyle(TBrushStyle::bsClear);
    Canvas->Pen.Color = LineColour;
    Canvas->Font.Name = "Small Fonts";
    Canvas->Font.Size = 7;

    // The font is already set by now, since the drawer measures label texts to place lines as well
    // as labels.
    const graticule::TRanges ranges = graticule::RangesFor(*this, LonStep, LatStep);
    graticule::TGraticuleDrawer drawer(*this, *Canvas, ranges,
                                       {TextColour, OutlineColour, OffsetX, OffsetY, NoLabels});
    drawer.Meridians(ranges.LonFrom, ranges.LonTo);
    if (ranges.HasSecond)
        drawer.Meridians(ranges.SecondFrom, ranges.SecondTo);
    drawer.Parallels();
    DrawSpecialParallels(drawer, *Canvas, SpecialParallels);

    Canvas->Font.Assign(savedFont);
}

} // namespace quorin
