// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "AnimationWriter.h"
#include "ExportFormat.h"
#include "PictureFormat.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace quorin {

// What an output holds, whatever its file format.
enum class TOutputKind { Values, Picture, Animation };

// One file format Quorin writes. The rows of the registry are the only
// place where extensions, dialog filters and writers meet: every check of
// an output's name, every message that lists formats and every dialog's
// choice of type reads them.
struct TOutputFormat {
    TOutputKind Kind;
    // Lower case, without their dots; the first is what a name without one
    // gets.
    std::vector<const char*> Extensions;
    // The dialog's line for it: what it holds, then its extensions.
    const char* Filter;
    // How the command line tells it from a row of the same extension of
    // another kind ("" when nothing needs telling): for messages.
    const char* Asked;
    // What the writer of its kind dispatches on.
    std::variant<TExportFormat, TPictureFormat, TAnimationFormat> Writer;

    const char* Extension() const { return Extensions.front(); }
    bool Names(const std::string& lowerExtension) const;
};

// Every format, values and pictures in the order the window's export
// dialog offers them, then animations.
std::span<const TOutputFormat> OutputFormats();

// The row of `kind` that `path`'s extension names (in any letter case);
// null for another extension, none, or a name that is only a dot file.
const TOutputFormat* OutputFormatOf(const std::string& path, TOutputKind kind);

// The extensions of the formats of `kinds`, each once, kind by kind in the
// registry's order, for messages: ".tif, .tiff, .nc, .csv or .kmz". With `asked`, each
// format's way of asking follows its extensions: ".tif, .tiff (with --rgb)".
std::string ExtensionList(std::initializer_list<TOutputKind> kinds, bool asked = false);

// The values formats by `path`'s extension; nothing for another.
std::optional<TExportFormat> ExportFormatOf(const std::string& path);
// Every format a product export writes, values and pictures, for messages.
const char* ExportExtensions();
// The picture formats by `path`'s extension; nothing for another.
std::optional<TPictureFormat> PictureFormatOf(const std::string& path);
// The animation formats by `path`'s extension; nothing for another.
std::optional<TAnimationFormat> AnimationFormatOf(const std::string& path);
// The same, or EAnimationFailed naming the formats there are: an animation
// must know its format before a frame is drawn.
TAnimationFormat AnimationFormatFor(const std::string& path);

// The window's dialogs. The filters of a product export (values and
// pictures) and of an animation, in the registry's order.
std::vector<std::string> ExportDialogFilters();
std::vector<std::string> AnimationDialogFilters();
// The row a filter of those lists stands for; null for another text (none
// chosen).
const TOutputFormat* FormatOfFilter(const std::string& filter);

// The file a name typed into the export dialog stands for, with the type
// chosen there (null when none was).
struct TExportTarget {
    std::string Path;                      // what to write; "" when refused
    const TOutputFormat* Format = nullptr; // its row; null when refused
    std::string Problem;                   // why refused, in one line
};

// A name whose extension is a format of values or pictures is written as
// that format (the chosen type decides between the two of ".tif"); any
// other name, or one without an extension, gets the chosen type's extension
// appended. Only a name that is no file name, or one without a known
// extension when no type was chosen, is refused, with every format listed.
TExportTarget ResolveExportName(const std::string& typed, const TOutputFormat* chosen);
// The same among the animation formats, for the animation's dialog.
TExportTarget ResolveAnimationName(const std::string& typed, const TOutputFormat* chosen);

// The name an export of the product at `productPath` is offered under, as
// `format`: the product's own name without what merely packs or encodes it
// (.bz2, .nc, .hdf4...), so that what tells products apart (their period,
// resolution and kind) stays, and the export's extension.
std::string DefaultExportName(const std::string& productPath, const TOutputFormat& format);

} // namespace quorin
