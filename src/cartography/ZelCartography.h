// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "LineDataStream.h"
#include "LineSegment.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorin {

class TBitmap;
class TCanvas;
class TMapping;

// The reader that the last LoadFromFile chose.
enum TLineFileFormat : std::uint8_t {
    lfBoundaryData = 0,
    lfGshhs = 1,
    lfTextLines = 2,
    lfGpx = 3,
};

// The cartographic overlay: polylines in geographic coordinates (borders,
// coasts, lake shores, tracks) in load order, their file readers, and their
// drawing through a mapping. The list owns its segments.
class TCartogList {
public:
    // Starts empty and looks for the default boundary file (DefaultFileName).
    TCartogList();
    virtual ~TCartogList();
    TCartogList(const TCartogList&) = delete;
    TCartogList& operator=(const TCartogList&) = delete;

    // Frees every segment and drops the capacity to 0; MaxPoints becomes 0.
    virtual void Clear();
    // Appends and returns the new index; a full list grows by 5000 at once.
    int AddSegment(std::unique_ptr<TLineSegment> segment);
    // A visit: FirstSegment, then NextSegment until it returns nullptr.
    TLineSegment* FirstSegment(int& index) const;
    TLineSegment* NextSegment(int& index) const;

    int Count() const { return int(FItems.size()); }
    TLineSegment* Items(int index) const { return FItems.at(std::size_t(index)).get(); }
    std::size_t Capacity() const { return FItems.capacity(); }
    void SetCapacity(std::size_t capacity);

    // Reads a line file, choosing the reader from its first four bytes and its
    // extension. Never raises a failure: the list is left empty or partly
    // filled, FileName stays empty when the load did not run to its end, and
    // LoadFailure says why.
    void LoadFromFile(const std::string& fileName);
    // True when the last LoadFromFile ended before the file's data did (a
    // record cut short, or a read that failed).
    bool StoppedShort() const { return FStoppedShort; }
    // Why the last LoadFromFile ended early, in words for the person, with
    // the reason after a colon (where a track file breaks the rules of XML,
    // say); "" when it ran to its end or the file's data simply stopped.
    const std::string& LoadFailure() const { return FLoadFailure; }

    // Loads the first of DefaultFileNames that yields lines to its end. A
    // file that yields none, or stops short, is passed over with a warning
    // on standard error, which Warning() keeps for a window to show; when no
    // file loads whole, the first that yielded lines stays loaded.
    void LoadDefaultFile();
    // "" when the last LoadDefaultFile had nothing to warn about.
    const std::string& Warning() const { return FWarning; }

    // The readers, each given the whole file rewound to its start. The boundary
    // and shoreline readers replace the contents; tracks and text lines append.
    // Track files are read as XML, streamed: one line for each track segment
    // and each route; text that is not well-formed XML raises
    // EXmlNotWellFormed, after the lines that ended before it.
    virtual void LoadGpx(TLineDataStream& stream);
    virtual void LoadGshhs(TLineDataStream& stream);
    virtual void LoadTextLines(TLineDataStream& stream);
    virtual void LoadBoundaryData(TLineDataStream& stream);

    // Draws every segment with the canvas's current pen; without a Mapping or
    // segments the bitmap is not touched.
    void Draw(TBitmap& bitmap, std::int32_t OffsetX, std::int32_t OffsetY);
    void DrawOnCanvas(TCanvas& canvas, std::int32_t OffsetX, std::int32_t OffsetY);
    // The same through a mapping of the caller's, leaving the list as it is,
    // so that one list can be drawn into several views at once, each on its
    // own thread with its own mapping.
    void DrawThrough(TBitmap& bitmap, TMapping& mapping, std::int32_t OffsetX, std::int32_t OffsetY) const;

    std::uint8_t FileFormat = lfBoundaryData;
    std::string FileName;
    TMapping* Mapping = nullptr; // set by the owner, not owned
    // The region filter is on only while RegionSouth differs from RegionNorth.
    float RegionSouth = 0;
    float RegionNorth = 0;
    float RegionWest = 0;
    float RegionEast = 0;
    // When positive, replaces the horizontal jump threshold of the drawing.
    std::int32_t JumpThreshold = 0;
    std::string DefaultFileName;
    // Every boundary file of the search in its order, DefaultFileName first.
    std::vector<std::string> DefaultFileNames;
    // At least the PointCount of every segment added since the last Clear.
    std::int32_t MaxPoints = 0;
    // The drawing joins each segment's last pixel back to its first.
    bool ClosePolygons = true;
    // Threads that work out the lines' pixels before they are drawn; 0: one
    // per processor. The picture is the same for any number.
    unsigned ProjectionThreads = 0;
    // LoadFromFile may hand files with the text-line tag to LoadTextLines.
    bool AcceptTextLines = false;

protected:
    bool FStoppedShort = false;
    void RaiseMaxPoints(std::int32_t count)
    {
        if (MaxPoints < count)
            MaxPoints = count;
    }

private:
    void ReadLineFile(const std::string& fileName);
    void DrawOnCanvasThrough(TCanvas& canvas, TMapping& mapping, std::int32_t OffsetX, std::int32_t OffsetY) const;
    std::string FWarning;
    std::string FLoadFailure;
    std::vector<std::unique_ptr<TLineSegment>> FItems;
};

} // namespace quorin
