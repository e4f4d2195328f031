// SPDX-License-Identifier: GPL-3.0-or-later
// Cross-check of the standard kinds against PROJ, the reference
// implementation of cartographic projections, through its `proj` program.
// Plane coordinates are compared in normalised units, before the scaling to
// pixels; each kind is described to PROJ with the radius, ellipsoid and
// parallels our parameters imply.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ProjectionKinds.h"
#include "TestOutput.h"
#include "ZelMapping.h"

using namespace quorin;

namespace {

struct Pair {
    double a = 0, b = 0;
    bool ok = false;
};

// Runs `proj` over the pairs, forward (lon lat in, x y out) or inverse.
std::vector<Pair> RunProj(const std::string& definition, bool inverse, const std::vector<Pair>& input)
{
    char path[] = "/tmp/quorin-proj-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    {
        std::ofstream file(path);
        file.precision(17);
        for (const Pair& p : input)
            file << p.a << ' ' << p.b << '\n';
    }
    const std::string command =
        std::string("proj ") + (inverse ? "-I " : "") + "-f %.17g " + definition + " < " + path + " 2>&1";
    std::vector<Pair> output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) {
            Pair p;
            p.ok = std::sscanf(line, "%lf %lf", &p.a, &p.b) == 2;
            output.push_back(p);
        }
        pclose(pipe);
    }
    std::remove(path);
    return output;
}

struct Case {
    const char* name;
    std::function<void(TMapping&)> setUp;
    std::function<std::string(const TMapping&)> definition;
    // Our plane of a point and our inverse of a plane point, in PROJ's frame.
    std::function<kinds::TPlane(const TMapping&, float, float)> forward;
    std::function<kinds::TInverse(const TMapping&, kinds::TPlane)> inverse;
    std::vector<Pair> points; // lon, lat
    double planeTolerance;    // normalised units
    double degreeTolerance;
};

std::string Fmt(double v)
{
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

// A grid of points around a centre, keeping those the predicate accepts.
std::vector<Pair> Grid(double lon0, double lat0, double dLon, double dLat, double step,
                       const std::function<bool(double, double)>& keep)
{
    std::vector<Pair> points;
    for (double dy = -dLat; dy <= dLat + 1e-9; dy += step)
        for (double dx = -dLon; dx <= dLon + 1e-9; dx += step) {
            const double lon = lon0 + dx, lat = lat0 + dy;
            if (std::fabs(lat) <= 90 && keep(lon, lat))
                points.push_back({lon, lat, true});
        }
    return points;
}

double Km(double lon1, double lat1, double lon2, double lat2)
{
    float d = 0;
    GreatCircleKm(float(lon1), float(lat1), float(lon2), float(lat2), d);
    return d;
}

// Plane coordinates of the cylindrical kinds, which compute in pixels: a
// large raster keeps the single-precision outputs fine.
kinds::TPlane PlaneFromPixels(const TMapping& m, float lon, float lat)
{
    TMapping copy = m;
    float X, Y;
    if (!copy.GeoToPixelF(lon, lat, X, Y))
        return {};
    return kinds::Projected(X / (long double)m.FWidth - 0.5L, (m.FHalfHeight - (long double)Y) / m.FWidth);
}

kinds::TPixel PixelOf(const TMapping& m, kinds::TPlane p)
{
    return {(p.x + 0.5L) * m.FWidth, m.FHalfHeight - p.y * m.FWidth};
}

const double TwoPi = 2 * 3.14159265358979323846;

std::vector<Case> Cases()
{
    using kinds::TPlane;
    const auto none = [](double, double) { return true; };
    std::vector<Case> cases;
    // The azimuthal equidistant grids avoid points exactly 90 degrees of
    // longitude from the centre: there PROJ 9.1's spherical inverse returns
    // the central meridian (its arc-tangent denominator rounds to 0 and it
    // takes that as the centre), which is its own degenerate case, not ours.

    cases.push_back({"equirectangular (kind 1)",
                     [](TMapping& m) { m.SetKind(pkCylEquidistantFull); m.SetHeight(1 << 19); m.SetWidth(1 << 20); },
                     [](const TMapping&) { return "+proj=eqc +R=" + Fmt(1 / TwoPi); },
                     PlaneFromPixels,
                     [](const TMapping& m, TPlane p) { return kinds::CylEquidistantFullInverse(m, PixelOf(m, p)); },
                     Grid(0, 0, 175, 85, 17.5, none), 2e-7, 2e-5});

    cases.push_back({"Mercator (kind 5)",
                     [](TMapping& m) { m.SetKind(pkMercatorFull); m.SetHeight(1 << 20); m.SetWidth(1 << 20); },
                     [](const TMapping&) { return "+proj=merc +R=" + Fmt(1 / TwoPi); },
                     PlaneFromPixels,
                     [](const TMapping& m, TPlane p) { return kinds::MercatorFullInverse(m, PixelOf(m, p)); },
                     Grid(0, 0, 175, 84, 12, none), 2e-7, 2e-5});

    const auto azimuthalSetUp = [](std::uint8_t kind) {
        return [kind](TMapping& m) {
            m.SetKind(kind);
            m.SetHeight(500);
            m.SetWidth(1000);
            m.SetCentreLon(20);
            m.SetCentreLat(35);
            m.SetLatSpan(60);
        };
    };
    const auto sphere = [](const char* proj) {
        return [proj](const TMapping& m) {
            return std::string("+proj=") + proj + " +R=" + Fmt(m.FScale) + " +lat_0=" + Fmt(m.FCentreLat) +
                   " +lon_0=" + Fmt(m.FCentreLon);
        };
    };
    cases.push_back({"azimuthal equidistant (kind 3)", azimuthalSetUp(pkAzimuthalEquidistant), sphere("aeqd"),
                     kinds::AzimuthalEquidistantPlane, kinds::AzimuthalEquidistantInverse,
                     Grid(20, 35, 95, 80, 10, [](double lon, double lat) { return Km(20, 35, lon, lat) < 11900; }),
                     1e-6, 1e-4});
    cases.push_back({"azimuthal equidistant (kind 4)", azimuthalSetUp(pkAzimuthalEquidistantWide), sphere("aeqd"),
                     kinds::AzimuthalEquidistantPlane, kinds::AzimuthalEquidistantInverse,
                     Grid(20, 35, 95, 80, 10, [](double lon, double lat) { return Km(20, 35, lon, lat) < 11900; }),
                     1e-6, 1e-4});
    cases.push_back({"orthographic (kind 7)", azimuthalSetUp(pkOrthographic), sphere("ortho"),
                     kinds::OrthographicPlane, kinds::OrthographicInverse,
                     Grid(20, 35, 60, 50, 5, [](double lon, double lat) { return Km(20, 35, lon, lat) < 6250; }),
                     1e-6, 1e-4});
    cases.push_back({"gnomonic (kind 11)", azimuthalSetUp(pkGnomonic), sphere("gnom"), kinds::GnomonicPlane,
                     kinds::GnomonicInverse,
                     // the centre itself is deliberately no result (the centre pixel without it)
                     Grid(20, 35, 60, 50, 5, [](double lon, double lat) { return Km(20, 35, lon, lat) < 6000 && Km(20, 35, lon, lat) > 1; }),
                     1e-6, 1e-4});
    cases.push_back({"great circle (kind 13) as azimuthal equidistant", azimuthalSetUp(pkGreatCircle), sphere("aeqd"),
                     kinds::GreatCirclePlane, kinds::GreatCircleInverse,
                     Grid(20, 35, 145, 80, 10, [](double lon, double lat) { return Km(20, 35, lon, lat) < 19000; }),
                     2e-6, 2e-4});

    // Polar stereographic: PROJ's radius is half our scale, and our plane is
    // shifted by the pole's distance from the view centre.
    for (const float centre : {70.0f, -65.0f}) {
        const bool south = centre < 0;
        cases.push_back({south ? "polar stereographic south (kind 9)" : "polar stereographic north (kind 9)",
                         [centre](TMapping& m) {
                             m.SetKind(pkPolarStereographic);
                             m.SetHeight(600);
                             m.SetWidth(800);
                             m.SetCentreLon(-30);
                             m.SetCentreLat(centre);
                             m.SetLatSpan(40);
                         },
                         [south](const TMapping& m) {
                             return "+proj=stere +lat_0=" + std::string(south ? "-90" : "90") +
                                    " +R=" + Fmt(m.FScale / 2.0) + " +lon_0=" + Fmt(m.FCentreLon);
                         },
                         [south](const TMapping& m, float lon, float lat) {
                             TPlane p = kinds::PolarStereographicPlane(m, lon, lat);
                             p.y += south ? m.FPolarOffset : -m.FPolarOffset;
                             return p;
                         },
                         [south](const TMapping& m, TPlane p) {
                             p.y -= south ? m.FPolarOffset : -m.FPolarOffset;
                             return kinds::PolarStereographicInverse(m, p);
                         },
                         // the pole's own pixel gives the view centre, so the pole is left out
                         Grid(-30, south ? -60 : 60, 180, 30, 10,
                              [south](double, double lat) { return std::fabs(lat) < 90 && (south ? lat < -20 : lat > 20); }),
                         2e-6, 1e-4});
    }

    // Lambert conformal conic on the ellipsoid: the standard parallels enter
    // as 90 degrees minus their value, the centre latitude as it is, and the
    // plane is 1.095 times PROJ's on the unit ellipsoid.
    cases.push_back({"Lambert conformal conic (kind 10)",
                     [](TMapping& m) {
                         m.SetKind(pkLambertConformalConic);
                         m.SetHeight(600);
                         m.SetWidth(800);
                         m.SetCentreLon(10);
                         m.SetCentreLat(45);
                         m.SetStdParallel1(25);
                         m.SetStdParallel2(50);
                     },
                     [](const TMapping& m) {
                         return "+proj=lcc +a=1.095 +es=0.006694318 +lat_1=" + Fmt(90.0 - m.FStdParallel1) +
                                " +lat_2=" + Fmt(90.0 - m.FStdParallel2) + " +lat_0=" + Fmt(std::fabs(m.FCentreLat)) +
                                " +lon_0=" + Fmt(m.FCentreLon);
                     },
                     kinds::LambertConicPlane, kinds::LambertConicInverse,
                     Grid(10, 45, 80, 40, 8, [](double lon, double lat) { return Km(10, 45, lon, lat) < 9900 && lat > -10; }),
                     2e-6, 1e-4});

    cases.push_back({"Van der Grinten (kind 12)",
                     [](TMapping& m) { m.SetKind(pkVanDerGrinten); m.SetHeight(1000); m.SetWidth(1000); m.SetCentreLon(-40); },
                     [](const TMapping& m) { return "+proj=vandg +R=0.155 +lon_0=" + Fmt(m.FCentreLon); },
                     kinds::VanDerGrintenPlane, kinds::VanDerGrintenInverse,
                     Grid(-40, 0, 175, 85, 12.5, none), 2e-6, 2e-4});
    return cases;
}

double LonDifference(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360 - d);
}

class ProjCrossCheck : public ::testing::TestWithParam<int> {};

// The largest differences are written to the test output folder, one line
// per kind, for the record.
void Record(const std::string& name, double plane, double degrees, std::size_t points)
{
    std::ofstream out(TestOutputPath("proj-crosscheck.txt"), std::ios::app);
    out << name << ": " << points << " points, largest plane difference " << plane
        << ", largest inverse difference " << degrees << " degrees\n";
}

TEST_P(ProjCrossCheck, PlaneCoordinatesAndInversesAgree)
{
    const Case c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    TMapping m;
    c.setUp(m);
    const std::string definition = c.definition(m);
    ASSERT_FALSE(c.points.empty());

    const std::vector<Pair> reference = RunProj(definition, false, c.points);
    ASSERT_EQ(reference.size(), c.points.size()) << "is PROJ's proj program installed? " << definition;

    double worstPlane = 0, worstDegrees = 0;
    std::vector<Pair> planes;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        const Pair& p = c.points[i];
        ASSERT_TRUE(reference[i].ok) << p.a << "," << p.b;
        const kinds::TPlane ours = c.forward(m, float(p.a), float(p.b));
        ASSERT_TRUE(ours.result) << p.a << "," << p.b;
        const double d = std::max(std::fabs(double(ours.x) - reference[i].a), std::fabs(double(ours.y) - reference[i].b));
        worstPlane = std::max(worstPlane, d);
        EXPECT_LE(d, c.planeTolerance) << p.a << "," << p.b << " ours " << double(ours.x) << "," << double(ours.y)
                                       << " PROJ " << reference[i].a << "," << reference[i].b;
        planes.push_back(reference[i]);
    }

    // Inverses of the same plane points, ours against PROJ's.
    const std::vector<Pair> back = RunProj(definition, true, planes);
    ASSERT_EQ(back.size(), planes.size());
    for (std::size_t i = 0; i < planes.size(); ++i) {
        ASSERT_TRUE(back[i].ok);
        const kinds::TInverse ours = c.inverse(m, kinds::Projected(planes[i].a, planes[i].b));
        ASSERT_TRUE(ours.result) << planes[i].a << "," << planes[i].b;
        const double lonWeight = std::cos(back[i].b * 3.14159265358979323846 / 180);
        const double d = std::max(LonDifference(ours.Lon, back[i].a) * lonWeight, std::fabs(ours.Lat - back[i].b));
        worstDegrees = std::max(worstDegrees, d);
        EXPECT_LE(d, c.degreeTolerance) << "plane " << planes[i].a << "," << planes[i].b << " ours " << ours.Lon
                                        << "," << ours.Lat << " PROJ " << back[i].a << "," << back[i].b;
    }
    Record(c.name, worstPlane, worstDegrees, c.points.size());
    RecordProperty("largest_plane_difference", Fmt(worstPlane));
    RecordProperty("largest_inverse_difference_degrees", Fmt(worstDegrees));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProjCrossCheck, ::testing::Range(0, int(Cases().size())));

} // namespace
