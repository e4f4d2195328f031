// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The working state of one graticule drawing, shared by the files that draw
// its ranges, lines and labels.
#include <cstdint>
#include <string>
#include <vector>

#include "Canvas.h"
#include "ZelMapping.h"

namespace quorin::graticule {

// Whole degrees. Meridians run over LonFrom..LonTo and, for a zoomed view
// across the date line, also over SecondFrom..SecondTo; every parallel spans
// LonFrom..LonTo.
struct TRanges {
    std::int32_t LonStep = 0;
    std::int32_t LatStep = 0;
    std::int32_t LonFrom = -179;
    std::int32_t LonTo = 179;
    std::int32_t LatFrom = -89;
    std::int32_t LatTo = 89;
    bool HasSecond = false;
    std::int32_t SecondFrom = 0;
    std::int32_t SecondTo = 0;
};

// The ranges of the mapping's kind, with the steps that kind uses (some
// kinds impose their own).
TRanges RangesFor(const TMapping& mapping, std::int32_t LonStep, std::int32_t LatStep);

// The cylindrical kinds, whose meridians and parallels are straight lines
// across the raster.
bool IsStraightKind(std::uint8_t kind);

// "30°W", "45°N", "0°", "180°".
std::string MeridianText(std::int32_t lon);
std::string ParallelText(std::int32_t lat);

struct TStyle {
    TColor TextColour = 0;
    TColor OutlineColour = 0;
    std::int32_t OffsetX = 0;
    std::int32_t OffsetY = 0;
    bool NoLabels = false;
};

class TGraticuleDrawer {
public:
    TGraticuleDrawer(TMapping& mapping, TCanvas& canvas, const TRanges& ranges, const TStyle& style);

    // Every LonStep-th meridian of From..To, with its label.
    void Meridians(std::int32_t From, std::int32_t To);
    // Every LatStep-th parallel of the latitude range, with its label.
    void Parallels();
    // One whole parallel in the canvas's current pen, without a label.
    void SpecialParallel(float lat);

private:
    // GraticuleLines.cpp
    void StraightMeridian(std::int32_t lon, std::int32_t textHeight);
    void SampledMeridian(std::int32_t lon);
    void StraightParallel(std::int32_t lat, std::int32_t textWidth);
    void SampledParallel(float lat, std::int32_t lonFrom, std::int32_t lonTo);
    void AddSample(float lon, float lat);
    void EndRun();

    // GraticuleLabels.cpp
    void MeridianLabel(std::int32_t lon, const std::string& text, std::int32_t textHeight);
    void ParallelLabel(std::int32_t lat, const std::string& text, std::int32_t textWidth);
    void LambertMeridianLabel(std::int32_t lon, const std::string& text, std::int32_t textHeight);
    void LambertParallelLabel(std::int32_t lat, const std::string& text, std::int32_t textWidth);
    // Text centred on (X, Y) over a one-pixel halo; skipped where it would
    // start left of the raster or end beyond its width.
    void Label(std::int32_t X, std::int32_t Y, const std::string& text);

    TMapping& FMapping;
    TCanvas& FCanvas;
    TRanges FRanges;
    TStyle FStyle;
    std::vector<TPoint> FRun; // the points of one sampled line still to draw
};

} // namespace quorin::graticule
