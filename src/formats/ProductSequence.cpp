// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductSequence.h"

#include "CompressedTwin.h"
#include "FileNames.h"
#include "LoadFeedback.h"
#include "NetCdfPointSession.h"
#include "OpenPoint.h"
#include "ProductError.h"
#include "ProductKind.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <tuple>

namespace quorin {

namespace {

namespace fs = std::filesystem;

struct TCandidate {
    std::string Path;
    bool FromFolder = false;
};

// The folder's regular, visible files in name order, without descending.
std::vector<TCandidate> FolderFiles(const std::string& folder)
{
    std::vector<TCandidate> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::error_code error;
        if (name.empty() || name[0] == '.' || !entry.is_regular_file(error))
            continue;
        files.push_back({entry.path().string(), true});
    }
    std::sort(files.begin(), files.end(), [](const TCandidate& a, const TCandidate& b) { return a.Path < b.Path; });
    return files;
}

std::vector<TCandidate> Candidates(const std::vector<std::string>& paths)
{
    std::error_code error;
    if (paths.size() == 1 && fs::is_directory(paths.front(), error))
        return FolderFiles(paths.front());
    std::vector<TCandidate> given;
    for (const std::string& path : paths)
        given.push_back({path, false});
    return given;
}

// A twin is the same product as its .bz2, which OpenProduct reads through
// a current twin anyway: only the .bz2 stays. An out-of-date twin is a
// leftover the .bz2 replaces, never a product of its own.
void DropTwins(std::vector<TCandidate>& candidates, std::vector<std::string>& notes)
{
    std::map<std::string, std::string> twins; // twin -> its .bz2
    for (const TCandidate& c : candidates)
        if (IsCompressedName(c.Path))
            twins.emplace(TwinPath(c.Path), c.Path);
    std::erase_if(candidates, [&](const TCandidate& c) {
        const auto twin = twins.find(c.Path);
        if (twin == twins.end())
            return false;
        if (!TwinIsCurrent(twin->second, c.Path))
            notes.push_back(c.Path + ": an out-of-date twin of " + FileNamePart(twin->second) + ", passed over");
        return true;
    });
}

// What a sequence needs of a product, its variable and time, without its
// cells: a netCDF-4 product described by the helper that serves every
// product of the folder, a .bz2 decompressed in memory no further than its
// header says it must.
TReadResult Describe(const std::string& path, const std::string& variable, const TBandChoice& band, TLoadFeedback& feedback,
                     TNetCdfPointSession& netCdf)
{
    TOpenOptions options;
    options.Read.Variable = variable;
    options.Read.Band = band;
    options.Twin = TTwinPolicy::Memory;
    return DescribeProduct(path, options, feedback, netCdf);
}

// The same, reading the product at the point as it goes.
std::shared_ptr<TSequencePointRead> DescribeAt(const std::string& path, const std::string& variable,
                                               const TBandChoice& band, const TSequencePoint& point,
                                               TLoadFeedback& feedback, TNetCdfPointSession& netCdf)
{
    TOpenOptions options;
    options.Read.Variable = variable;
    options.Read.Band = band;
    options.Twin = TTwinPolicy::Memory;
    return std::make_shared<TSequencePointRead>(TSequencePointRead{
        point, OpenProductPoint(path, options, point.Latitude, point.Longitude, feedback, netCdf)});
}

// What a candidate turned out to be: an entry, or nothing (with a note or a
// problem already recorded).
class TSequenceBuilder {
public:
    TSequenceBuilder(const TSequenceOptions& options, TLoadFeedback& feedback) : FOptions(options), FFeedback(feedback) {}

    std::vector<std::string>& Notes() { return FSequence.Notes; }
    TNetCdfPointSession& NetCdf() { return FNetCdf; }

    void Take(const TCandidate& candidate);
    TProductSequence Finish();

private:
    std::optional<TSequenceEntry> Entry(const TCandidate& candidate);
    void Problem(const std::string& path, const std::exception& error) { Problem(path, error.what(), ReasonOf(error)); }
    void Problem(const std::string& path, const std::string& message, const std::string& reason)
    {
        FSequence.Problems.push_back({path, message, reason});
    }
    void Note(const std::string& path, const std::string& text) { FSequence.Notes.push_back(path + ": " + text); }

    const TSequenceOptions& FOptions;
    TLoadFeedback& FFeedback;
    TNetCdfPointSession FNetCdf;
    TProductSequence FSequence;
};

// The raw layout holds chlor_a and nothing else, and no time but in its
// name: a raw product is never opened here.
std::optional<TSequenceEntry> TSequenceBuilder::Entry(const TCandidate& candidate)
{
    const std::string& path = candidate.Path;
    const TProductKind kind = KindOfFile(path);
    if (kind == TProductKind::None && candidate.FromFolder) {
        Note(path, "not a product, passed over");
        return std::nullopt;
    }
    const std::optional<TTimeCoverage> named = TimeFromName(path);
    if (kind == TProductKind::Raw) {
        if (named)
            return TSequenceEntry{path, *named, "chlor_a"};
        Note(path, "no time in its name, passed over");
        return std::nullopt;
    }
    try {
        std::shared_ptr<TSequencePointRead> pointRead;
        if (FOptions.Point)
            pointRead = DescribeAt(path, FOptions.Variable, FOptions.Band, *FOptions.Point, FFeedback, FNetCdf);
        const TReadResult read = pointRead ? pointRead->Read.Read : Describe(path, FOptions.Variable, FOptions.Band, FFeedback, FNetCdf);
        if (!read.Notice.empty()) {
            Problem(path, read.Notice, read.NoticeReason);
            return std::nullopt;
        }
        const std::optional<TTimeCoverage> time = TimeCoverageOf(*read.Model, path);
        if (!time) {
            Note(path, "no time in its name or its file, passed over");
            return std::nullopt;
        }
        return TSequenceEntry{path, *time, read.Model->Variable, std::move(pointRead), FOptions.Band};
    } catch (const ELoadCancelled&) {
        throw;
    } catch (const EProductFile& error) {
        // A product of other variables only is passed over, not failed:
        // asked again for its own choice, it says which it shows.
        if (!FOptions.Variable.empty() && kind == TProductKind::NetCdf) {
            try {
                const TReadResult other = Describe(path, {}, {}, FFeedback, FNetCdf);
                Note(path, "variable " + other.Model->Variable + ", not " + FOptions.Variable);
                return std::nullopt;
            } catch (const ELoadCancelled&) {
                throw;
            } catch (const std::exception&) {
            }
        }
        Problem(path, error);
    } catch (const std::exception& error) {
        Problem(path, error);
    }
    return std::nullopt;
}

void TSequenceBuilder::Take(const TCandidate& candidate)
{
    if (FFeedback.Cancelled())
        throw ELoadCancelled();
    if (std::optional<TSequenceEntry> entry = Entry(candidate))
        FSequence.Entries.push_back(std::move(*entry));
}

TProductSequence TSequenceBuilder::Finish()
{
    std::vector<TSequenceEntry>& entries = FSequence.Entries;
    std::stable_sort(entries.begin(), entries.end(), [](const TSequenceEntry& a, const TSequenceEntry& b) {
        return std::forward_as_tuple(a.Time.Start, a.Time.End, FileNamePart(a.Path)) <
               std::forward_as_tuple(b.Time.Start, b.Time.End, FileNamePart(b.Path));
    });
    if (!entries.empty()) {
        const std::string variable = FOptions.Variable.empty() ? entries.front().Variable : FOptions.Variable;
        std::erase_if(entries, [&](const TSequenceEntry& e) {
            if (e.Variable == variable)
                return false;
            Note(e.Path, "variable " + e.Variable + ", not " + variable);
            return true;
        });
    }
    return std::move(FSequence);
}

} // namespace

TProductSequence BuildSequence(const std::vector<std::string>& pathsOrOneFolder, const TSequenceOptions& options,
                               TLoadFeedback& feedback)
{
    std::vector<TCandidate> candidates = Candidates(pathsOrOneFolder);
    TSequenceBuilder builder(options, feedback);
    DropTwins(candidates, builder.Notes());
    // The netCDF-4 products are described by helpers that are asked for
    // them all ahead.
    const double nowhere = std::numeric_limits<double>::quiet_NaN();
    const double lat = options.Point ? options.Point->Latitude : nowhere;
    const double lon = options.Point ? options.Point->Longitude : nowhere;
    std::vector<TPointRequest> plan;
    for (const TCandidate& candidate : candidates)
        if (!IsCompressedName(candidate.Path) && KindOfFile(candidate.Path) == TProductKind::NetCdf)
            plan.push_back({candidate.Path, candidate.Path, options.Variable, lat, lon, options.Band});
    builder.NetCdf().Plan(std::move(plan));
    for (const TCandidate& candidate : candidates)
        builder.Take(candidate);
    return builder.Finish();
}

} // namespace quorin
