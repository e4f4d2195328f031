// SPDX-License-Identifier: GPL-3.0-or-later
// The line list's LoadFromFile on arbitrary files: the tag dispatch to all
// four readers, with text line files accepted and refused, then the drawing of
// whatever was read. Each binary reader must also read the same segments
// through a tiny window and from memory as through the file's own window.
//
// Input: a selector byte (bit 0: accept text lines; bits 1 and 2: the file's
// extension; bits 3 to 5: the small window), then the file's bytes.
#include "Bitmap.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace quorin;

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A folder of its own for the one file each input is written to.
class TScratch {
public:
    TScratch()
    {
        // In memory where the system offers it: one file is written per input.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                                      : std::filesystem::temp_directory_path();
        std::string pattern = (base / "quorin-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            Fail("cannot make a scratch folder");
        FPath = pattern;
    }
    ~TScratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    std::string Write(const std::string& name, const std::uint8_t* bytes, std::size_t size) const
    {
        const std::string path = (FPath / name).string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes, 1, size, file) != size || std::fclose(file) != 0)
            Fail("cannot write the input");
        return path;
    }

private:
    std::filesystem::path FPath;
};

void ExpectSameSegments(const TCartogList& a, const TCartogList& b)
{
    if (a.Count() != b.Count() || a.MaxPoints != b.MaxPoints)
        Fail("the window changed the segments read");
    for (int s = 0; s < a.Count(); ++s) {
        const TLineSegment& x = *a.Items(s);
        const TLineSegment& y = *b.Items(s);
        if (x.PointCount != y.PointCount || x.SegmentType != y.SegmentType
            || (x.PointCount > 0 && std::memcmp(x.Points.get(), y.Points.get(), sizeof(TLonLat) * std::size_t(x.PointCount)) != 0))
            Fail("the window changed a segment's points");
    }
}

void CheckSegments(const TCartogList& list)
{
    for (int s = 0; s < list.Count(); ++s) {
        const TLineSegment& segment = *list.Items(s);
        // A count of zero or less is a segment without vertices.
        if (segment.PointCount > list.MaxPoints)
            Fail("point count above MaxPoints");
        if (segment.PointCount > 0 && !segment.Points)
            Fail("points missing");
        volatile float sum = 0;
        for (std::int32_t i = 0; i < segment.PointCount; ++i)
            sum = sum + segment.Points[i].Lon + segment.Points[i].Lat; // every vertex readable
    }
}

void ReadAgain(TCartogList& list, std::uint8_t format, TLineDataStream& stream)
{
    list.Clear();
    if (format == lfGshhs)
        list.LoadGshhs(stream);
    else
        list.LoadBoundaryData(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static const TScratch scratch;
    // The lists look for their default file once, not for every input.
    static TCartogList list, again;
    static TMapping mapping;
    static TBitmap bitmap;
    if (mapping.FKind == pkUnknown) {
        mapping.SetKind(pkCylEquidistantFull);
        mapping.SetHeight(45);
        mapping.SetWidth(90);
        bitmap.SetSize(90, 45);
        list.Mapping = &mapping;
    }
    if (size < 1)
        return 0;
    const std::uint8_t selector = bytes[0];
    static const char* const extensions[] = {".dat", ".gpx", ".GpX", ".txt"};
    const std::string path = scratch.Write(std::string("lines") + extensions[(selector >> 1) & 3], bytes + 1, size - 1);

    list.Clear();
    list.FileFormat = lfBoundaryData;
    list.AcceptTextLines = selector & 1;
    list.LoadFromFile(path);
    // A regular file loads to its end, or the reader says why it stopped
    // (a track file that breaks the rules of XML).
    if (list.FileName != path && list.LoadFailure().empty())
        Fail("a regular file did not load to its end, and no reason was given");
    if (list.FileName == path && !list.LoadFailure().empty())
        Fail("a file that loaded to its end carries a reason it stopped");
    CheckSegments(list);

    // The tag of text line files, "# -b", without leave to read them.
    const bool refused = size >= 5 && std::memcmp(bytes + 1, "# -b", 4) == 0 && !list.AcceptTextLines;
    if (refused && list.Count() != 0)
        Fail("a refused text line file gave segments");
    // Files under four bytes reach no reader.
    if (!refused && size >= 5 && (list.FileFormat == lfBoundaryData || list.FileFormat == lfGshhs)) {
        const std::size_t window = 1 + ((selector >> 3) & 7) * 5;
        TLineDataStream small = TLineDataStream::OpenFile(path, window);
        ReadAgain(again, list.FileFormat, small);
        ExpectSameSegments(list, again);
        TLineDataStream memory(std::vector<std::uint8_t>(bytes + 1, bytes + size));
        ReadAgain(again, list.FileFormat, memory);
        ExpectSameSegments(list, again);
    }

    list.RegionSouth = list.RegionNorth = 0;
    list.Draw(bitmap, 0, 0);
    return 0;
}
