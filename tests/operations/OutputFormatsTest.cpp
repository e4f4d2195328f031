// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputFormats.h"

#include <gtest/gtest.h>

using namespace quorin;

namespace {

// Checks how output file names and dialog filter texts are turned into formats and back, by
// running tables of cases through the lookups and comparing exact strings. Filter text is the key
// that ties the tests together: Row looks it up to get the format row that the name resolvers take
// as the chosen type, and the row's own Filter then shows which format was picked. Extension
// lookups come first, then the messages, the dialog filters, the resolving of typed names and the
// offered default names. The tests share only constants and Row, so they can run in any order.
const TOutputFormat& Row(const char* filter)
{
    const TOutputFormat* format = FormatOfFilter(filter);
    // A non-fatal check, because gtest's ASSERT macros need a function that returns void. The test
    // is marked failed here and goes on.
    EXPECT_NE(format, nullptr) << filter;
    // The first row stands in for an unknown filter, so the returned reference is valid even after
    // the check above has failed.
    return format ? *format : OutputFormats().front();
}

// These texts are compared whole. The two GeoTIFF filters share the pattern *.tif *.tiff, so only
// their wording tells values from picture.
const char* const ValuesTif = "GeoTIFF of the values (*.tif *.tiff)";
const char* const PictureTif = "GeoTIFF of the picture in the view's projection (*.tif *.tiff)";
const char* const Kmz = "KMZ of the picture and its legend (*.kmz)";
const char* const NetCdf = "netCDF-4 of the values (*.nc)";
const char* const Csv = "CSV of the region's valid cells (*.csv)";

} // namespace

TEST(OutputFormats, EachKindKnowsItsOwnExtensionsInAnyCase)
{
    using E = TExportFormat;
    using P = TPictureFormat;
    using A = TAnimationFormat;
    // An empty optional means that the path names no format of that kind. The three are looked up
    // separately, so one extension may name two kinds: .tif is both values and picture.
    struct Case {
        const char* path;
        std::optional<E> values;
        std::optional<P> picture;
        std::optional<A> animation;
    };
    // Only the part after the last dot of the file name counts: "clip.gif.part" names nothing, nor
    // does "a.gif/clip", whose dot is the folder's. A name that is only a dot and letters, such as
    // ".gif", has no extension either.
    const Case cases[] = {
        {"/d/x.tif", E::GeoTiff, P::GeoTiff, {}},
        {"x.TIFF", E::GeoTiff, P::GeoTiff, {}},
        {"x.nc", E::NetCdf, {}, {}},
        {"x.Csv", E::Csv, {}, {}},
        {"x.KMZ", {}, P::Kmz, {}},
        {"CLIP.GIF", {}, {}, A::Gif},
        {"Clip.WebM", {}, {}, A::WebM},
        {"clip.mp4", {}, {}, A::Mp4},
        {"clip.avi", {}, {}, {}},
        {"clip", {}, {}, {}},
        {"gif", {}, {}, {}},
        {"clip.gif.part", {}, {}, {}},
        {"/d/.gif", {}, {}, {}},
        {"/d/.tif", {}, {}, {}},
        {"a.gif/clip", {}, {}, {}},
        {"clip.", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExportFormatOf(c.path), c.values);
        EXPECT_EQ(PictureFormatOf(c.path), c.picture);
        EXPECT_EQ(AnimationFormatOf(c.path), c.animation);
    }
}

TEST(OutputFormats, MessagesListEveryFormatOfTheKindsConcerned)
{
    // Two formats write .tif, yet the list names it once. The second argument of ExtensionList
    // below puts "(with --rgb)" after the picture's .tif and .tiff.
    EXPECT_EQ(ExportExtensions(), std::string(".tif, .tiff, .nc, .csv or .kmz"));
    EXPECT_EQ(ExtensionList({TOutputKind::Picture}, true), ".tif, .tiff (with --rgb) or .kmz");
    EXPECT_EQ(ExtensionList({TOutputKind::Animation}), ".gif, .webm or .mp4");
    try {
        AnimationFormatFor("clip.avi");
        // Reached only if the call above returns; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "an animation of no known format";
    } catch (const EAnimationFailed& failure) {
        EXPECT_EQ(InnermostReason(failure), "Its extension names no known animation format: use .gif, .webm or .mp4");
    }
}

TEST(OutputFormats, DialogsOfferTheirFiltersInOrderAndMapThemBack)
{
    // Whole vectors are compared, so adding, dropping or reordering a filter fails here.
    const std::vector<std::string> exports = ExportDialogFilters();
    EXPECT_EQ(exports, (std::vector<std::string>{ValuesTif, PictureTif, Kmz, NetCdf, Csv}));
    const std::vector<std::string> animations = AnimationDialogFilters();
    EXPECT_EQ(animations,
              (std::vector<std::string>{"GIF animations (*.gif)", "WebM videos (*.webm)", "MP4 videos (*.mp4)"}));
    for (const std::vector<std::string>* filters : {&exports, &animations})
        for (const std::string& filter : *filters) {
            SCOPED_TRACE(filter);
            const TOutputFormat* format = FormatOfFilter(filter);
            // Fatal, since the next lines read through the pointer.
            ASSERT_NE(format, nullptr);
            EXPECT_EQ(format->Filter, filter);
            // The filter's pattern names the extension a bare name gets.
            EXPECT_NE(filter.find(std::string("*.") + format->Extension()), std::string::npos);
        }
    EXPECT_EQ(FormatOfFilter("All files (*)"), nullptr);
}

TEST(OutputFormats, ATypedNameResolvesToAPathAndAFormat)
{
    struct Case {
        const char* typed;
        const char* chosen; // a filter, or null when none was chosen
        const char* path;   // "" when refused
        const char* format; // the filter of the row written
    };
    // The path shows what was appended and the format which row won. "/d/may.tif" with the KMZ
    // filter gives the picture GeoTIFF, since KMZ is a picture too; with netCDF it gives the
    // values GeoTIFF. "/d/may." gains "nc" without a second dot. An animation filter is refused
    // for an export even though the name could take its extension.
    const Case cases[] = {
        // Without an extension: the chosen type's.
        {"/d/may", ValuesTif, "/d/may.tif", ValuesTif},
        {"/d/may", PictureTif, "/d/may.tif", PictureTif},
        {"/d/may", Kmz, "/d/may.kmz", Kmz},
        {"/d/may.", NetCdf, "/d/may.nc", NetCdf},
        {"/d/.hidden", Csv, "/d/.hidden.csv", Csv},
        // The folder's dot is not the name's.
        {"/d/a.b/may", NetCdf, "/d/a.b/may.nc", NetCdf},
        // A known extension is honoured, whatever was chosen.
        {"/d/may.nc", ValuesTif, "/d/may.nc", NetCdf},
        {"/d/may.KMZ", ValuesTif, "/d/may.KMZ", Kmz},
        {"/d/may.csv", nullptr, "/d/may.csv", Csv},
        // ".tif" is two formats: the chosen kind decides.
        {"/d/may.tiff", PictureTif, "/d/may.tiff", PictureTif},
        {"/d/may.tif", Kmz, "/d/may.tif", PictureTif},
        {"/d/may.tif", NetCdf, "/d/may.tif", ValuesTif},
        {"/d/may.tif", nullptr, "/d/may.tif", ValuesTif},
        // Another extension is part of the name: the chosen one follows.
        {"/d/A2023.L3m_MO_CHL_chlor_a_4km", ValuesTif, "/d/A2023.L3m_MO_CHL_chlor_a_4km.tif", ValuesTif},
        {"/d/may.png", Kmz, "/d/may.png.kmz", Kmz},
        {"/d/clip.gif", NetCdf, "/d/clip.gif.nc", NetCdf},
        // Nothing to go by, or no name at all.
        {"/d/may.png", nullptr, "", nullptr},
        {"/d/may", nullptr, "", nullptr},
        {"/d/", ValuesTif, "", nullptr},
        {"", ValuesTif, "", nullptr},
        {"/d/may", "GIF animations (*.gif)", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " as " + (c.chosen ? c.chosen : "(none)"));
        // Row is called only when a filter was chosen; a null pointer tells the resolver that
        // there is none.
        const TExportTarget target = ResolveExportName(c.typed, c.chosen ? &Row(c.chosen) : nullptr);
        EXPECT_EQ(target.Path, c.path);
        // A null format marks a refusal: empty path, null format and the message in Problem. The
        // loop must move on here, as the checks below need a format.
        if (!c.format) {
            EXPECT_EQ(target.Format, nullptr);
            EXPECT_EQ(target.Problem,
                      "Quorin writes .tif, .tiff, .nc, .csv or .kmz files; the name's extension or the type chosen "
                      "says which.");
            continue;
        }
        ASSERT_NE(target.Format, nullptr);
        EXPECT_STREQ(target.Format->Filter, c.format);
        EXPECT_EQ(target.Problem, "");
    }
}

TEST(OutputFormats, AnAnimationsNameResolvesAmongAnimationsAlone)
{
    const TOutputFormat& webm = Row("WebM videos (*.webm)");
    struct Case { const char* typed; const TOutputFormat* chosen; const char* path; };
    // An extension of another kind counts as part of the name: "/d/clip.tif" becomes
    // "/d/clip.tif.webm" when WebM is chosen, and is refused when nothing is. The last case
    // chooses a values format, which cannot write an animation.
    const Case cases[] = {
        {"/d/clip", &webm, "/d/clip.webm"},
        {"/d/clip.MP4", &webm, "/d/clip.MP4"},
        {"/d/clip.tif", &webm, "/d/clip.tif.webm"},
        {"/d/clip.gif", nullptr, "/d/clip.gif"},
        {"/d/clip.tif", nullptr, ""},
        {"/d/clip", &Row(ValuesTif), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const TExportTarget target = ResolveAnimationName(c.typed, c.chosen);
        EXPECT_EQ(target.Path, c.path);
        // Problem must be empty exactly when a path is expected, so a refusal without a message
        // fails as surely as a success with one.
        EXPECT_EQ(target.Problem.empty(), *c.path != 0) << target.Problem;
        // Format is read only for accepted names. The row must agree with the path's extension,
        // not with the choice: "/d/clip.MP4" typed with WebM chosen must give MP4. std::get throws
        // if the row writes another kind.
        if (*c.path)
            EXPECT_EQ(AnimationFormatOf(target.Path), std::get<TAnimationFormat>(target.Format->Writer));
    }
}

TEST(OutputFormats, TheOfferedNameKeepsWhatTellsProductsApart)
{
    struct Case { const char* product; const char* filter; const char* name; };
    // Only known product and compression endings are dropped, in either case and one after the
    // other: ".HDF.BZ2" loses both. The long part after the first dot stays, although it looks
    // like an extension. A file named just ".nc" keeps its whole name and becomes ".nc.tif".
    const Case cases[] = {
        // One month at two resolutions: two names.
        {"/data/A20230501_20230531.L3m_MO_CHL_chlor_a_4km.nc", ValuesTif,
         "A20230501_20230531.L3m_MO_CHL_chlor_a_4km.tif"},
        {"/data/A20230501_20230531.L3m_MO_CHL_chlor_a_9km.nc", ValuesTif,
         "A20230501_20230531.L3m_MO_CHL_chlor_a_9km.tif"},
        {"/data/A20230012023031.L3m_MO_CHL_chlor_a_4km", NetCdf, "A20230012023031.L3m_MO_CHL_chlor_a_4km.nc"},
        {"/data/A20230012023031.L3m_MO_CHL_chlor_a_4km.bz2", ValuesTif, "A20230012023031.L3m_MO_CHL_chlor_a_4km.tif"},
        {"/data/A20230012023031.L3m_MO_CHL_chlor_a_4km.hdf4", Kmz, "A20230012023031.L3m_MO_CHL_chlor_a_4km.kmz"},
        {"/data/A20230012023031.L3m_MO_SST_sst_9km.HDF.BZ2", Csv, "A20230012023031.L3m_MO_SST_sst_9km.csv"},
        {"/data/composite.nc", ValuesTif, "composite.tif"},
        {"/data/.nc", ValuesTif, ".nc.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        // The result is a bare name: the product's folder is left out.
        EXPECT_EQ(DefaultExportName(c.product, Row(c.filter)), c.name);
    }
}
