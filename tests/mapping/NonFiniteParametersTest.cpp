// SPDX-License-Identifier: GPL-3.0-or-later
// A NaN or infinite parameter never turns into a position: the setters refuse
// it, and a transform fed one through a public field answers false.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "ZelMapping.h"

using namespace quorin;

namespace {

constexpr float Nan = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// A view every kind can draw: 400 x 200 pixels, 60 by 40 degrees about
// 10 E, 30 N.
TMapping View(std::uint8_t kind)
{
    TMapping m;
    m.SetKind(kind);
    m.SetHeight(200);
    m.SetWidth(400);
    m.SetCentreLon(10);
    m.SetCentreLat(30);
    m.SetLonSpan(60);
    m.SetLatSpan(40);
    return m;
}

// Every real field and the integers the setters derive, as they were.
void ExpectSameFields(const TMapping& m, const TMapping& before)
{
    static constexpr float TMapping::*Reals[] = {
        &TMapping::FEccentricity, &TMapping::FHalfEccentricity, &TMapping::FInvConeRad, &TMapping::FCone,
        &TMapping::FInvCone, &TMapping::FLccScale, &TMapping::FInvLccScale, &TMapping::FConeRad, &TMapping::FRho0,
        &TMapping::FScale, &TMapping::FInvScale, &TMapping::FSouth, &TMapping::FLatSpan, &TMapping::FWest,
        &TMapping::FLonSpan, &TMapping::FInvHeight, &TMapping::FInvWidth, &TMapping::FCentreLon,
        &TMapping::FMercScale, &TMapping::FMercOffset, &TMapping::FCentreLat, &TMapping::FSinCentreLat,
        &TMapping::FCosCentreLat, &TMapping::FStdParallel1, &TMapping::FStdParallel2, &TMapping::FInvVdgScale,
        &TMapping::FVdgScale, &TMapping::FPolarOffset};
    for (std::size_t i = 0; i < std::size(Reals); ++i)
        EXPECT_EQ(std::memcmp(&(m.*Reals[i]), &(before.*Reals[i]), sizeof(float)), 0)
            << "real field " << i << ": " << m.*Reals[i] << " was " << before.*Reals[i];
    EXPECT_EQ(m.FHalfHeight, before.FHalfHeight);
    EXPECT_EQ(m.FSouthern, before.FSouthern);
}

// No transform may answer true with a non-finite output, anywhere on and
// around the raster or the globe.
void ExpectNoNonFinitePosition(TMapping& m)
{
    for (int py = -40; py <= 240; py += 20)
        for (int px = -40; px <= 440; px += 20) {
            float lon = 0, lat = 0;
            if (m.PixelToGeo(px, py, lon, lat)) {
                EXPECT_TRUE(std::isfinite(lon) && std::isfinite(lat)) << "pixel " << px << "," << py;
            }
        }
    for (float lat = -90; lat <= 90; lat += 15)
        for (float lon = -180; lon <= 180; lon += 15) {
            float x = 0, y = 0;
            if (m.GeoToPixelF(lon, lat, x, y)) {
                EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << "geo " << lon << "," << lat;
            }
        }
}

TEST(NonFiniteParameters, SettersKeepThePreviousValue)
{
    struct Setter {
        const char* name;
        void (TMapping::*set)(float);
    };
    const Setter setters[] = {
        {"SetCentreLon", &TMapping::SetCentreLon},       {"SetCentreLat", &TMapping::SetCentreLat},
        {"SetLonSpan", &TMapping::SetLonSpan},           {"SetLatSpan", &TMapping::SetLatSpan},
        {"SetStdParallel1", &TMapping::SetStdParallel1}, {"SetStdParallel2", &TMapping::SetStdParallel2},
    };
    for (std::uint8_t kind = pkCylEquidistantFull; kind <= pkLinearBased; ++kind)
        for (const Setter& s : setters)
            for (float bad : {Nan, Inf, -Inf}) {
                SCOPED_TRACE(testing::Message() << ProjectionNames[kind] << " " << s.name << "(" << bad << ")");
                TMapping m = View(kind);
                const TMapping before = m;
                (m.*s.set)(bad);
                ExpectSameFields(m, before);
                ExpectNoNonFinitePosition(m);
            }
}

// Rotation and scale are fields the owner writes directly, so no setter can
// stop a NaN there; the transforms still refuse to answer with one.
TEST(NonFiniteParameters, FieldsWrittenDirectlyGiveNoPosition)
{
    struct Field {
        const char* name;
        float TMapping::*field;
    };
    const Field fields[] = {{"Rotation", &TMapping::Rotation},       {"FScale", &TMapping::FScale},
                            {"FCentreLon", &TMapping::FCentreLon},   {"FCentreLat", &TMapping::FCentreLat},
                            {"FSinCentreLat", &TMapping::FSinCentreLat}, {"FLonSpan", &TMapping::FLonSpan},
                            {"FInvWidth", &TMapping::FInvWidth},     {"FCone", &TMapping::FCone},
                            {"FVdgScale", &TMapping::FVdgScale}};
    for (std::uint8_t kind = pkCylEquidistantFull; kind <= pkLinearBased; ++kind)
        for (const Field& f : fields)
            for (float bad : {Nan, Inf}) {
                SCOPED_TRACE(testing::Message() << ProjectionNames[kind] << " " << f.name << " = " << bad);
                TMapping m = View(kind);
                m.*f.field = bad;
                ExpectNoNonFinitePosition(m);
            }
}

} // namespace
