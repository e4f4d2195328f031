// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewGeoreference.h"

#include "ZelMapping.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace quorin {

namespace {

// Every digit of the engine's single-precision parameters, as PROJ reads them.
std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string Sphere()
{
    return " +R=" + Number(ViewSphereRadius) + " +units=m +no_defs";
}

std::string Centred(const char* projection, const TMapping& mapping)
{
    return std::string("+proj=") + projection + " +lat_0=" + Number(mapping.FCentreLat) +
           " +lon_0=" + Number(mapping.FCentreLon) + " +x_0=0 +y_0=0" + Sphere();
}

// The frame of most kinds: plane units are fractions of the plane's width,
// the origin at the view's centre, north up; `metres` per unit.
TPictureGeoreference StandardFrame(const TMapping& mapping, double metres, std::string crs)
{
    const double step = metres / mapping.FWidth;
    TPictureGeoreference place;
    place.Crs = std::move(crs);
    place.Transform = {-step * (0.5 + mapping.FXOffset) - metres / 2, step, 0,
                       step * (mapping.FHalfHeight + 0.5 - mapping.FYOffset), 0, -step};
    return place;
}

// The polar stereographic frame: fractions of the plane's height, measured
// from the view's centre, which lies the polar offset from the pole.
TPictureGeoreference PolarFrame(const TMapping& mapping)
{
    const double metres = 2 * ViewSphereRadius / mapping.FScale;
    const double step = metres / mapping.FHeight;
    const double pole = mapping.FSouthern ? -double(mapping.FPolarOffset) : double(mapping.FPolarOffset);
    TPictureGeoreference place;
    place.Crs = std::string("+proj=stere +lat_0=") + (mapping.FSouthern ? "-90" : "90") +
                " +lon_0=" + Number(mapping.FCentreLon) + " +k_0=1 +x_0=0 +y_0=0" + Sphere();
    place.Transform = {-step * (0.5 + mapping.FXOffset + 0.5 * mapping.FWidth), step, 0,
                       metres * (0.5 - pole) + step * (0.5 - mapping.FYOffset), 0, -step};
    return place;
}

// Longitude and latitude in equal steps, the edges the mapping's own.
TPictureGeoreference LatLonFrame(const TMapping& mapping, double west, double lonSpan, double south, double latSpan)
{
    const double across = lonSpan / mapping.FWidth;
    const double down = latSpan / mapping.FHeight;
    TPictureGeoreference place;
    place.Crs = "EPSG:4326";
    place.Transform = {west - across * (0.5 + mapping.FXOffset), across, 0,
                       south + latSpan + down * (0.5 - mapping.FYOffset), 0, -down};
    return place;
}

// The cone on the engine's ellipsoid. The engine's tangent parallel is 90
// degrees less its standard parallel, its cone meets the centre's latitude
// at the plane's origin, and its radii are 1.095 times the ellipsoid's
// constant F in plane units: a plane unit is a / (1.095 F') metres, F' the
// engine's F over 1.095.
TPictureGeoreference ConicFrame(const TMapping& mapping)
{
    const double e = mapping.FEccentricity;
    const double sign = mapping.FSouthern ? -1 : 1;
    const double parallel = 90.0 - double(mapping.FStdParallel1);
    const double phi = parallel * std::numbers::pi / 180;
    const double sine = std::sin(phi);
    const double m = std::cos(phi) / std::sqrt(1 - e * e * sine * sine);
    const double t = std::tan(std::numbers::pi / 4 - phi / 2) / std::pow((1 - e * sine) / (1 + e * sine), e / 2);
    const double n = sine;
    const double f = m / (n * std::pow(t, n));
    const double metres = ViewSphereRadius * f / mapping.FLccScale;
    const std::string crs = "+proj=lcc +lat_1=" + Number(sign * parallel) + " +lat_2=" + Number(sign * parallel) +
                            " +lat_0=" + Number(mapping.FCentreLat) + " +lon_0=" + Number(mapping.FCentreLon) +
                            " +k_0=1 +x_0=0 +y_0=0 +a=" + Number(ViewSphereRadius) + " +es=" + Number(e * e) +
                            " +units=m +no_defs";
    return StandardFrame(mapping, metres, crs);
}

} // namespace

TPictureGeoreference ViewGeoreference(const TMapping& mapping)
{
    TPictureGeoreference none;
    if (mapping.FWidth <= 0 || mapping.FHeight <= 0)
        return none;
    const bool turned = mapping.Rotation != 0;
    switch (mapping.FKind) {
    case pkCylEquidistantFull:
        return LatLonFrame(mapping, -180, 360, -90, 180);
    case pkCylEquidistantZoomed:
        return LatLonFrame(mapping, mapping.FWest, mapping.FLonSpan, mapping.FSouth, mapping.FLatSpan);
    case pkMercatorFull:
        return StandardFrame(mapping, 2 * std::numbers::pi * ViewSphereRadius,
                             "+proj=merc +lon_0=" + Number(mapping.FCentreLon) + " +k_0=1 +x_0=0 +y_0=0" + Sphere());
    case pkOrthographic:
        return turned ? none : StandardFrame(mapping, ViewSphereRadius / mapping.FScale, Centred("ortho", mapping));
    case pkAzimuthalEquidistant:
    case pkAzimuthalEquidistantWide:
        return turned ? none : StandardFrame(mapping, ViewSphereRadius / mapping.FScale, Centred("aeqd", mapping));
    case pkGreatCircle:
        // Its plane is never turned.
        return StandardFrame(mapping, ViewSphereRadius / mapping.FScale, Centred("aeqd", mapping));
    case pkGnomonic:
        return turned ? none : StandardFrame(mapping, ViewSphereRadius / mapping.FScale, Centred("gnom", mapping));
    case pkPolarStereographic:
        return PolarFrame(mapping);
    case pkLambertConformalConic:
        return ConicFrame(mapping);
    case pkVanDerGrinten:
        if (mapping.Panel != 0 && mapping.Panel <= 13)
            return none;
        return StandardFrame(mapping, std::numbers::pi * ViewSphereRadius / mapping.FVdgScale,
                             "+proj=vandg +lon_0=" + Number(mapping.FCentreLon) + " +x_0=0 +y_0=0" + Sphere());
    default:
        return none;
    }
}

} // namespace quorin
