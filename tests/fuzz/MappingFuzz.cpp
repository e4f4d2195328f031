// SPDX-License-Identifier: GPL-3.0-or-later
// The projection transforms of every kind on arbitrary parameters and points:
// no crash, no hang, and never a true answer with a NaN or infinite output.
//
// Input, little-endian: kind (1 byte), height and width (int32 each), a count
// of parameter records (1 byte), each record an operation (1 byte) and its
// value (4 bytes, a single or an int32), then points to the end: longitude and
// latitude (singles) and a pixel (two int32).
#include "ZelMapping.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace quorin;

namespace {

class TInput {
public:
    TInput(const std::uint8_t* bytes, std::size_t size) : FBytes(bytes), FSize(size) {}
    std::size_t Remaining() const { return FSize - FAt; }
    // Missing bytes read as zero.
    template <class T>
    T Take()
    {
        T value{};
        std::uint8_t raw[sizeof(T)] = {};
        const std::size_t n = Remaining() < sizeof(T) ? Remaining() : sizeof(T);
        std::memcpy(raw, FBytes + FAt, n);
        FAt += n;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

private:
    const std::uint8_t* FBytes;
    std::size_t FSize;
    std::size_t FAt = 0;
};

enum TOperation : std::uint8_t {
    opCentreLon, opCentreLat, opLonSpan, opLatSpan, opStdParallel1, opStdParallel2,
    opXOffset, opYOffset, opRotation, opPanel, opCount
};

void Apply(TMapping& m, std::uint8_t operation, TInput& in)
{
    switch (operation % opCount) {
    case opCentreLon: m.SetCentreLon(in.Take<float>()); break;
    case opCentreLat: m.SetCentreLat(in.Take<float>()); break;
    case opLonSpan: m.SetLonSpan(in.Take<float>()); break;
    case opLatSpan: m.SetLatSpan(in.Take<float>()); break;
    case opStdParallel1: m.SetStdParallel1(in.Take<float>()); break;
    case opStdParallel2: m.SetStdParallel2(in.Take<float>()); break;
    case opXOffset: m.SetXOffset(in.Take<std::int32_t>()); break;
    case opYOffset: m.SetYOffset(in.Take<std::int32_t>()); break;
    // Written straight into the fields, as the owner does.
    case opRotation: m.Rotation = in.Take<float>(); break;
    case opPanel: m.Panel = std::uint8_t(in.Take<std::int32_t>()); break;
    }
}

// The order of an owner: kind, size, then the view's parameters. A span too
// small to fit raises EMathError; the view stays as far as it got and the
// transforms are still asked.
void Configure(TMapping& m, TInput& in)
{
    try {
        m.SetKind(in.Take<std::uint8_t>());
        m.SetHeight(in.Take<std::int32_t>());
        m.SetWidth(in.Take<std::int32_t>());
        const int records = in.Take<std::uint8_t>() % 17;
        for (int i = 0; i < records; ++i)
            Apply(m, in.Take<std::uint8_t>(), in);
    } catch (const EMathError&) {
    }
}

[[noreturn]] void Fail(const char* what, double a, double b, double c, double d)
{
    std::fprintf(stderr, "%s: (%g, %g) gave true with (%g, %g)\n", what, a, b, c, d);
    std::abort();
}

bool Finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    TInput in(bytes, size);
    TMapping m;
    Configure(m, in);
    TMapping copy;
    try {
        copy.Assign(m);
    } catch (const EMathError&) {
    }
    while (in.Remaining() >= 16) {
        const float lon = in.Take<float>();
        const float lat = in.Take<float>();
        const std::int32_t px = in.Take<std::int32_t>();
        const std::int32_t py = in.Take<std::int32_t>();
        std::int32_t X = 0, Y = 0;
        m.GeoToPixel(lon, lat, X, Y); // integers are finite by their type
        float fx = 0, fy = 0;
        if (m.GeoToPixelF(lon, lat, fx, fy) && !Finite(fx, fy))
            Fail("GeoToPixelF", lon, lat, fx, fy);
        float glon = 0, glat = 0;
        if (m.PixelToGeo(px, py, glon, glat) && !Finite(glon, glat))
            Fail("PixelToGeo", px, py, glon, glat);
        if (copy.PixelToGeo(px, py, glon, glat) && !Finite(glon, glat))
            Fail("PixelToGeo of a copy", px, py, glon, glat);
    }
    return 0;
}
