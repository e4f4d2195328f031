// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductReader.h"
#include "ProductTime.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorin {

class TLoadFeedback;

struct TSequencePoint {
    double Latitude = 0;
    double Longitude = 0;
};

struct TSequenceOptions {
    // The variable every product must show; empty: the first product's.
    std::string Variable;
    // A point that will be read in every product (a series): the products
    // that are read to be described are read at it too, so that they need
    // not be read again.
    std::optional<TSequencePoint> Point = std::nullopt;
    // The band every product's stacked variable is read at.
    TBandChoice Band = {};
};

// A product read at a point while it was described.
struct TSequencePointRead {
    TSequencePoint At;
    TProductPoint Read;
};

struct TSequenceEntry {
    std::string Path; // as given, or the folder joined with the file's name
    TTimeCoverage Time;
    std::string Variable;
    // With the options' point, when the product was read to be described.
    std::shared_ptr<const TSequencePointRead> PointRead = nullptr;
    // The band its stacked variable is read at (the options').
    TBandChoice Band = {};
};

// A product that was asked for or looked like one but could not be read.
struct TSequenceProblem {
    std::string Path;
    std::string Message;
    std::string Reason;
};

struct TProductSequence {
    // Ordered by start, then end, then file name.
    std::vector<TSequenceEntry> Entries;
    std::vector<TSequenceProblem> Problems;
    // Files passed over for a plain reason ("X: variable sst, not chlor_a").
    std::vector<std::string> Notes;
};

// The products of one folder (`pathsOrOneFolder` holding just the folder),
// or the files given, that carry a time and show the one variable.
// A folder is read without its subfolders; hidden and non-regular files are
// skipped, files that are no product are passed over with a note, and a
// .bz2 and its twin beside it count once, as the .bz2 (an out-of-date twin
// with a note). The time
// comes from the name when it carries one, else from the product described
// without reading its cells (DescribeProduct, never leaving a twin). A product without a time is passed over
// with a note; one that fails is a problem. Nothing but a cancel through the
// feedback (ELoadCancelled) stops the whole sequence.
TProductSequence BuildSequence(const std::vector<std::string>& pathsOrOneFolder, const TSequenceOptions& options,
                               TLoadFeedback& feedback);

} // namespace quorin
