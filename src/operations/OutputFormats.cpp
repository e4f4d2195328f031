// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputFormats.h"

#include "FileNames.h"

#include <algorithm>

namespace quorin {

namespace {

// Turns paths, typed names and dialog filters into output formats by searching one fixed table.
// Lookups by path reduce it to a lower-case extension and go through FormatNamedBy, which settles
// an extension that several rows share; the typed getters then take the writer out of the row's
// variant. Table order matters: it orders the filters and the extensions in messages, and the
// first match wins when no kind is preferred. Each row's Writer must hold the enum type that
// belongs to its Kind.
const TOutputFormat Formats[] = {
    {TOutputKind::Values, {"tif", "tiff"}, "GeoTIFF of the values (*.tif *.tiff)", "", TExportFormat::GeoTiff},
    {TOutputKind::Picture, {"tif", "tiff"}, "GeoTIFF of the picture in the view's projection (*.tif *.tiff)",
     "with --rgb", TPictureFormat::GeoTiff},
    {TOutputKind::Picture, {"kmz"}, "KMZ of the picture and its legend (*.kmz)", "", TPictureFormat::Kmz},
    {TOutputKind::Values, {"nc"}, "netCDF-4 of the values (*.nc)", "", TExportFormat::NetCdf},
    {TOutputKind::Values, {"csv"}, "CSV of the region's valid cells (*.csv)", "", TExportFormat::Csv},
    {TOutputKind::Animation, {"gif"}, "GIF animations (*.gif)", "", TAnimationFormat::Gif},
    {TOutputKind::Animation, {"webm"}, "WebM videos (*.webm)", "", TAnimationFormat::WebM},
    {TOutputKind::Animation, {"mp4"}, "MP4 videos (*.mp4)", "", TAnimationFormat::Mp4},
};

// What a product's name carries besides its own: the packing of a raw
// product, its twin, and the formats products come in.
const std::initializer_list<const char*> ProductExtensions = {"bz2", "hdf4", "hdf", "h4", "he4",
                                                             "nc",  "nc4",  "h5",  "he5"};

bool Among(TOutputKind kind, std::initializer_list<TOutputKind> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::vector<std::string> FiltersOf(std::initializer_list<TOutputKind> kinds)
{
    std::vector<std::string> filters;
    for (const TOutputFormat& format : Formats)
        if (Among(format.Kind, kinds))
            filters.emplace_back(format.Filter);
    return filters;
}

// The row of `kinds` that a lower-case extension names, the one of the
// kind `preferred` first: ".tif" is a values and a picture GeoTIFF.
const TOutputFormat* FormatNamedBy(const std::string& extension, std::initializer_list<TOutputKind> kinds,
                                   const TOutputFormat* preferred)
{
    // Only the preferred row's kind counts, not the row itself: with KMZ chosen, "tif" still gives
    // the picture GeoTIFF. With no preference, or none that matches, the first match in the table
    // stands, so "tif" among values and pictures gives the values row.
    const TOutputFormat* found = nullptr;
    for (const TOutputFormat& format : Formats) {
        if (!Among(format.Kind, kinds) || !format.Names(extension))
            continue;
        if (preferred && format.Kind == preferred->Kind)
            return &format;
        if (!found)
            found = &format;
    }
    return found;
}

template <typename T>
std::optional<T> WriterOf(const std::string& path, TOutputKind kind)
{
    const TOutputFormat* format = OutputFormatOf(path, kind);
    if (!format)
        return std::nullopt;
    // std::get raises std::bad_variant_access if the row's writer is not a T, so callers must pass
    // the T and kind that the table pairs.
    return std::get<T>(format->Writer);
}

} // namespace

bool TOutputFormat::Names(const std::string& lowerExtension) const
{
    return std::any_of(Extensions.begin(), Extensions.end(),
                       [&](const char* extension) { return lowerExtension == extension; });
}

std::span<const TOutputFormat> OutputFormats()
{
    return Formats;
}

const TOutputFormat* OutputFormatOf(const std::string& path, TOutputKind kind)
{
    return FormatNamedBy(LowerExtension(path), {kind}, nullptr);
}

std::string ExtensionList(std::initializer_list<TOutputKind> kinds, bool asked)
{
    std::vector<std::string> listed, items;
    for (const TOutputKind kind : kinds) {
        for (const TOutputFormat& format : Formats) {
            if (format.Kind != kind)
                continue;
            // Stays false when every extension of the row was listed before. Without it, Values
            // then Picture with `asked` would hang "(with --rgb)" on .csv, the last item at that
            // point, since the picture row adds no .tif of its own.
            bool added = false;
            for (const char* extension : format.Extensions) {
                if (std::find(listed.begin(), listed.end(), extension) != listed.end())
                    continue;
                listed.emplace_back(extension);
                items.push_back(std::string(".") + extension);
                added = true;
            }
            // The way of asking follows the row's own extensions.
            if (asked && *format.Asked && added)
                items.back() += std::string(" (") + format.Asked + ")";
        }
    }
    std::string text;
    // The first item gets no separator, the last gets " or " and those between get a comma: three
    // items read "a, b or c" and a single one stands bare.
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

std::optional<TExportFormat> ExportFormatOf(const std::string& path)
{
    return WriterOf<TExportFormat>(path, TOutputKind::Values);
}

const char* ExportExtensions()
{
    // Static, so that the pointer returned stays valid after the call; the list is built once, on
    // the first call.
    static const std::string list = ExtensionList({TOutputKind::Values, TOutputKind::Picture});
    return list.c_str();
}

std::optional<TPictureFormat> PictureFormatOf(const std::string& path)
{
    return WriterOf<TPictureFormat>(path, TOutputKind::Picture);
}

std::optional<TAnimationFormat> AnimationFormatOf(const std::string& path)
{
    return WriterOf<TAnimationFormat>(path, TOutputKind::Animation);
}

TAnimationFormat AnimationFormatFor(const std::string& path)
{
    if (const std::optional<TAnimationFormat> format = AnimationFormatOf(path))
        return *format;
    // No return follows, so this path depends on FailAnimation raising.
    FailAnimation("Cannot write the animation " + path,
                  "Its extension names no known animation format: use " + ExtensionList({TOutputKind::Animation}));
}

std::vector<std::string> ExportDialogFilters()
{
    return FiltersOf({TOutputKind::Values, TOutputKind::Picture});
}

std::vector<std::string> AnimationDialogFilters()
{
    return FiltersOf({TOutputKind::Animation});
}

const TOutputFormat* FormatOfFilter(const std::string& filter)
{
    // The whole text must match exactly, which is how the two GeoTIFF rows are told apart.
    for (const TOutputFormat& format : Formats)
        if (filter == format.Filter)
            return &format;
    return nullptr;
}

namespace {

TExportTarget ResolveName(const std::string& typed, const TOutputFormat* chosen,
                          std::initializer_list<TOutputKind> offered)
{
    const std::string name = FileNamePart(typed);
    // A known extension in the typed name wins over the chosen type: "map.csv" with netCDF chosen
    // stays CSV. The chosen type only settles an extension shared between kinds.
    if (const TOutputFormat* named = FormatNamedBy(LowerExtension(typed), offered, chosen); named && !name.empty())
        return {typed, named, ""};
    // An unknown extension is kept as part of the name: "map.v2" with netCDF chosen becomes
    // "map.v2.nc". A chosen type outside the offered kinds is ignored.
    if (chosen && !name.empty() && Among(chosen->Kind, offered)) {
        // "may." asks for the extension as much as "may" does.
        const std::string dot = name.back() == '.' ? "" : ".";
        return {typed + dot + chosen->Extension(), chosen, ""};
    }
    return {"", nullptr,
            "Quorin writes " + ExtensionList(offered) + " files; the name's extension or the type chosen says which."};
}

} // namespace

TExportTarget ResolveExportName(const std::string& typed, const TOutputFormat* chosen)
{
    return ResolveName(typed, chosen, {TOutputKind::Values, TOutputKind::Picture});
}

TExportTarget ResolveAnimationName(const std::string& typed, const TOutputFormat* chosen)
{
    return ResolveName(typed, chosen, {TOutputKind::Animation});
}

std::string DefaultExportName(const std::string& productPath, const TOutputFormat& format)
{
    // Extension() gives the row's first one without its dot, so a GeoTIFF is offered as .tif, not
    // .tiff.
    return StemWithout(productPath, ProductExtensions) + "." + format.Extension();
}

} // namespace quorin
