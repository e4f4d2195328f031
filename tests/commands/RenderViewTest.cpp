// SPDX-License-Identifier: GPL-3.0-or-later
// The views of --render: its options, and reprojected views checked against
// PROJ: for sampled pixels, `proj -I` with the view's parameters gives the
// position whose cell's colour the pixel must have.
#include "BuiltColourScale.h"
#include "CommandLine.h"
#include "ProductFixture.h"
#include "RenderCommand.h"
#include "TempDir.h"
#include "ViewPresets.h"
#include "ZelMapping.h"

#include <QImage>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace quorin;

namespace {

// Splits at white space and knows no quotes, so an argument that may hold a space, such as a
// temporary path, has to be passed to ParseCommandLine as a list instead.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

} // namespace

TEST(RenderOptions, ViewOptionsAreParsedAndChecked)
{
    // The centre is longitude first, then latitude, and its leading minus must be read as part of
    // the value, not as the start of another option.
    const TCommandLine full = ParseCommandLine(
        Words("--render o.png --projection globe --centre -30.5,35 --span 120 --size 640x480 --graticule p.nc"));
    ASSERT_EQ(full.Error, "");
    EXPECT_EQ(full.Output, "o.png");
    EXPECT_EQ(full.Product, "p.nc");
    EXPECT_EQ(full.View.Spec.Preset, TViewPreset::Globe);
    EXPECT_DOUBLE_EQ(full.View.Spec.CentreLon, -30.5);
    EXPECT_DOUBLE_EQ(full.View.Spec.CentreLat, 35);
    EXPECT_DOUBLE_EQ(full.View.Spec.LatSpan, 120);
    EXPECT_EQ(full.View.Width, 640);
    EXPECT_EQ(full.View.Height, 480);
    EXPECT_TRUE(full.View.Graticule);
    EXPECT_FALSE(full.View.Native());

    struct Case {
        const char* line;
        bool native;
        bool graticule;
    };
    // The view stays native as long as nothing asks for another projection or size: a graticule or
    // the equirectangular projection by itself does not change that, while 100x50 does.
    for (const Case& c : {Case{"--render o.png p", true, false}, Case{"--render o.png --graticule p", true, true},
                          Case{"--render o.png --projection equirectangular p", true, false},
                          Case{"--render o.png --projection equirectangular --size 100x50 p", false, false},
                          Case{"--render o.png --projection polar-south p", false, false}}) {
        SCOPED_TRACE(c.line);
        const TCommandLine line = ParseCommandLine(Words(c.line));
        ASSERT_EQ(line.Error, "");
        EXPECT_EQ(line.View.Native(), c.native);
        EXPECT_EQ(line.View.Graticule, c.graticule);
    }

    // Names are case-sensitive, and numbers must be plain decimals: 0x10 is a width of zero and
    // not hexadecimal sixteen, which 1x0x10 and the centre 0x10,5 check as well. A latitude of 95
    // and spans of 0 and 400 are out of range. The last two lines show that view options are
    // refused with --info.
    for (const char* wrong : {"--render o.png --projection Globe p", "--render o.png --projection p",
                              "--render o.png --centre 10 p", "--render o.png --centre 10,95 p",
                              "--render o.png --centre x,1 p", "--render o.png --span 0 p", "--render o.png --span 400 p",
                              "--render o.png --size 0x10 p", "--render o.png --size 10x0 p", "--render o.png --size 10x p",
                              "--render o.png --size 10.5x4 p", "--render o.png --size 1x0x10 p",
                              "--render o.png --centre 0x10,5 p",
                              "--render o.png --size 20000x10 p", "--info --projection globe p", "--info --graticule p"}) {
        SCOPED_TRACE(wrong);
        EXPECT_NE(ParseCommandLine(Words(wrong)).Error, "");
    }
    // Every preset is reachable by its name.
    for (const TPresetInfo& info : ViewPresets()) {
        const TCommandLine line = ParseCommandLine({"--render", "o.png", "--projection", info.Name, "p"});
        EXPECT_EQ(line.View.Spec.Preset, info.Preset) << info.Name;
    }
}

// Naming the default projection must not send the product down the reprojecting path, so both
// pictures have to be equal pixel for pixel.
TEST(RenderOptions, TheEquirectangularProjectionAloneIsTodaysPicture)
{
    TempDir dir;
    const std::string product = dir.File("plain-9km.hdf");
    WriteProduct(product, SmallThreshold + 1);
    std::ostringstream errors;
    ASSERT_EQ(RenderProduct(dir.File("a.png"), product, errors), 0) << errors.str();
    // Only the parsed view is used from this line; the picture goes to the temporary folder, not
    // to the b.png named here.
    const TCommandLine line = ParseCommandLine({"--render", "b.png", "--projection", "equirectangular", product});
    ASSERT_EQ(RenderProduct(dir.File("b.png"), product, errors, {}, line.View), 0) << errors.str();
    EXPECT_EQ(QImage(QString::fromStdString(dir.File("a.png"))), QImage(QString::fromStdString(dir.File("b.png"))));
}

namespace {

// One tested pixel: its place in the picture, the same place in PROJ's plane coordinates, and the
// position in degrees that proj answers. The last two members stay unset until RunProjInverse
// fills them.
struct Sample {
    int x, y;
    double planeX, planeY;
    double lon = 0, lat = 0;
    bool located = false;
};

// `proj -I` over the samples' plane coordinates.
bool RunProjInverse(const std::string& definition, std::vector<Sample>& samples)
{
    // mkstemp writes the final name into this array, so it must be writable. Only the name is
    // wanted: the descriptor is closed and the file opened again as a stream.
    char path[] = "/tmp/quorin-render-proj-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    close(fd);
    {
        // The stream lives in its own block so that it is flushed and closed before proj reads the
        // file. Seventeen digits carry a double through text without loss.
        std::ofstream file(path);
        file.precision(17);
        for (const Sample& s : samples)
            file << s.planeX << ' ' << s.planeY << '\n';
    }
    // The format asks for decimal degrees, which sscanf can read, in place of proj's default
    // degrees, minutes and seconds.
    const std::string command = "proj -I -f %.12f " + definition + " < " + path + " 2>&1";
    std::size_t k = 0;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char text[256];
        // Answers are matched to samples by their order. A line without two numbers, as proj
        // prints for a point off the map, leaves its sample not located but still uses up its
        // turn.
        while (std::fgets(text, sizeof text, pipe) && k < samples.size()) {
            Sample& s = samples[k++];
            s.located = std::sscanf(text, "%lf %lf", &s.lon, &s.lat) == 2;
        }
        pclose(pipe);
    }
    std::remove(path);
    // Fewer lines than samples, as when proj cannot be started, count as failure.
    return k == samples.size();
}

// Whether a position lies within `margin` degrees of a cell's edge of the
// 9 km grid, where PROJ and the engine may well pick neighbours.
bool NearEdge(double lat, double lon, double margin)
{
    // Turns the position into fractional rows and columns, 12 to a degree, so that edges fall on
    // whole numbers. Adding 540 before the remainder keeps it from going negative: 30 W gives 510,
    // then 150, then column 1800. The margin is scaled by the same 12.
    const double fr = (90 - lat) * 12, fc = std::fmod(lon + 540, 360) * 12;
    const auto near = [&](double f) { return std::fabs(f - std::round(f)) < margin * 12; };
    return near(fr) || near(fc);
}

} // namespace

// The mapping only supplies the view's parameters here. The way from pixel to plane is worked out
// in the test and the way from plane to globe by proj, so an error in the engine's own inverse
// cannot hide itself.
TEST(RenderViews, GlobeAndPolarViewsAgreeWithProj)
{
    TempDir dir;
    const std::string product = dir.File("pattern-9km.hdf");
    WritePatternProduct(product);
    const TColourScale& scale = BuiltColourScale();
    struct Case {
        const char* name;
        TViewSpec spec;
        bool polar;
    };
    const Case cases[] = {
        {"globe", TViewSpec{TViewPreset::Globe, -30, 35, 0}, false},
        {"polar north", TViewSpec{TViewPreset::PolarNorth, 20, 0, 0}, true},
        {"polar south", TViewSpec{TViewPreset::PolarSouth, -60, 0, 80}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRenderRequest view;
        view.Spec = c.spec;
        view.Width = 400;
        view.Height = 300;
        view.Reprojected = true;
        const std::string out = dir.File(std::string(c.name) + ".png");
        std::ostringstream errors;
        ASSERT_EQ(RenderProduct(out, product, errors, {}, view), 0) << errors.str();
        const QImage picture = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(picture.size(), QSize(400, 300));

        TMapping m;
        SetUpViewMapping(m, c.spec, 400, 300);
        std::vector<Sample> samples;
        // Steps of 7 and 9 pixels give 24 rows of 45 samples, 1080 in all, spread over the
        // picture.
        for (int y = 3; y < 300 - 130; y += 7) // above the legend
            for (int x = 2; x < 400; x += 9) {
                const double X = double(x) - m.FXOffset, Y = double(y) + m.FYOffset;
                Sample s{x, y, 0, 0};
                if (c.polar) {
                    // Moves the origin to the pole, where PROJ's polar plane has it, and turns y
                    // upwards. The pole's offset has opposite signs in the two hemispheres.
                    s.planeX = (X - 0.5 * m.FWidth) * m.FInvHeight;
                    s.planeY = 0.5 - Y * m.FInvHeight + (m.FSouthern ? m.FPolarOffset : -m.FPolarOffset);
                } else {
                    // Both axes use the width's scale, as a globe must stay round in a picture
                    // that is not square.
                    s.planeX = X * m.FInvWidth - 0.5;
                    s.planeY = (m.FHalfHeight - Y) * m.FInvWidth;
                }
                samples.push_back(s);
            }
        std::ostringstream definition;
        definition.precision(17);
        // The radius carries the view's scale. PROJ's polar stereographic distance from the pole
        // is 2R times a tangent, so R is half of FScale; the orthographic one is R times a sine
        // and takes FScale whole.
        if (c.polar)
            definition << "+proj=stere +lat_0=" << (m.FSouthern ? -90 : 90) << " +R=" << m.FScale / 2.0 << " +lon_0=" << m.FCentreLon;
        else
            definition << "+proj=ortho +R=" << m.FScale << " +lat_0=" << m.FCentreLat << " +lon_0=" << m.FCentreLon;
        ASSERT_TRUE(RunProjInverse(definition.str(), samples)) << "proj ran";

        int checked = 0;
        for (const Sample& s : samples) {
            const QColor shown = picture.pixelColor(s.x, s.y);
            if (shown == QColor(128, 128, 128) || !s.located || NearEdge(s.lat, s.lon, 2e-4))
                continue; // a boundary line, off the map, or a tie
            // The cell is found from PROJ's answer alone: 34.99 N, 29.99 W gives 660.12 and
            // 1800.12, so row 660 and column 1800. Positions at the very south edge, which would
            // give row 2160, have been skipped as ties.
            const int row = int(std::floor((90 - s.lat) * 12)), column = int(std::floor(std::fmod(s.lon + 540, 360) * 12));
            const TColourEntry want = scale.ColourTable[PatternIndex(row, column)];
            ASSERT_EQ(shown, QColor(want.Red, want.Green, want.Blue)) << "pixel " << s.x << "," << s.y << " at " << s.lon << "," << s.lat;
            ++checked;
        }
        // Skipped pixels prove nothing, so a picture that is mostly grey or off the map must not
        // pass for want of comparisons.
        EXPECT_GT(checked, 200);
    }
}
