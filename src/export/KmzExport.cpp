// SPDX-License-Identifier: GPL-3.0-or-later
#include "KmzExport.h"

#include "AtomicFile.h"
#include "GdalSession.h"
#include "LoadFeedback.h"
#include "PngEncoder.h"
#include "ProductError.h"
#include "TitledLegend.h"
#include "XmlText.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorin {

namespace {

// A file in GDAL's memory, removed with the object: the PNGs and the zip
// are made there and only the finished zip goes through the atomic file.
class TMemoryFile {
public:
    explicit TMemoryFile(const char* extension)
    {
        // GDAL's memory files share one set of names in the whole process, so the atomic counter
        // keeps exports on different threads from using the same path.
        static std::atomic<unsigned> counter{0};
        FPath = "/vsimem/quorin-export-" + std::to_string(counter++) + extension;
    }
    // Runs on an exception too, so a failed export leaves no file behind in memory.
    ~TMemoryFile() { VSIUnlink(FPath.c_str()); }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;

    const std::string& Path() const { return FPath; }
    std::vector<std::uint8_t> Bytes() const
    {
        vsi_l_offset size = 0;
        // FALSE leaves the buffer with GDAL, which frees it on VSIUnlink; hence the copy. A file
        // that was never made gives null, and so an empty vector.
        const GByte* bytes = VSIGetMemFileBuffer(FPath.c_str(), &size, FALSE);
        return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
    }

private:
    std::string FPath;
};

// The share of the work the picture's PNG takes; the legend and the zip
// are small beside it.
struct TProgressShare {
    // Maps a step's own 0..1 onto a part of the whole: From 0.9 and Span 0.05 turn a fraction of
    // 0.5 into 0.925.
    TLoadFeedback* Feedback;
    double From;
    double Span;
};

int CPL_STDCALL ReportProgress(double fraction, const char*, void* data)
{
    const auto* share = static_cast<const TProgressShare*>(data);
    if (share->Feedback == nullptr)
        return TRUE;
    // Cancelling is answered with FALSE, not an exception, which must not pass through GDAL's
    // code. EncodeWithGdal turns it into ELoadCancelled afterwards.
    if (share->Feedback->Cancelled())
        return FALSE;
    share->Feedback->Progress(share->From + share->Span * fraction);
    return TRUE;
}

std::vector<std::uint8_t> EncodeWithGdal(const TRgbaPicture& picture, const TAtomicFile& file,
                                         const TGdalErrors& errors,
                                    TProgressShare share)
{
    // An opaque picture goes without its alpha band, though its pixels keep four bytes each in
    // memory.
    const int bands = picture.Opaque() ? 3 : 4;
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDriver* png = GetGDALDriverManager()->GetDriverByName("PNG");
    if (memory == nullptr || png == nullptr)
        errors.Throw(file, "GDAL has no PNG driver");
    TDataset source(memory->Create("", picture.Width, picture.Height, bands, GDT_Byte, nullptr));
    if (!source)
        errors.Throw(file, "GDAL could not hold the picture");
    // RasterIO takes a pointer to non-const for both directions; with GF_Write it only reads from
    // it.
    auto* pixels = const_cast<std::uint8_t*>(picture.Pixels.data());
    // The bytes lie as RGBA: 4 from pixel to pixel, 4 times the width from row to row, 1 from band
    // to band. In a picture 10 wide, the green of column 2 in row 1 is byte 40 + 8 + 1 = 49. With
    // three bands the alpha bytes are stepped over.
    if (source->RasterIO(GF_Write, 0, 0, picture.Width, picture.Height, pixels, picture.Width, picture.Height,
                         GDT_Byte, bands, nullptr, 4, GSpacing(picture.Width) * 4, 1, nullptr) != CE_None)
        errors.Throw(file, "GDAL could not hold the picture");
    if (bands == 4)
        source->GetRasterBand(4)->SetColorInterpretation(GCI_AlphaBand);
    // Declared before the dataset that writes to it, so that the dataset is closed before the file
    // is removed.
    const TMemoryFile encoded(".png");
    TDataset copy(png->CreateCopy(encoded.Path().c_str(), source.get(), FALSE, nullptr, ReportProgress, &share));
    if (!copy) {
        // A cancel also leaves no copy, so it is asked about first; otherwise it would be reported
        // as a file that cannot be written.
        if (share.Feedback && share.Feedback->Cancelled())
            throw ELoadCancelled();
        errors.Throw(file, "GDAL could not encode the PNG");
    }
    // Closed before its bytes are taken, so that nothing is still held back.
    copy.reset();
    return encoded.Bytes();
}

// The bitmap's PNG, with the alpha when there is one, encoded in strips on
// every processor; the feedback may stop it between pieces.
std::vector<std::uint8_t> EncodePicture(const TBitmap& bitmap, const std::vector<std::uint8_t>& alpha,
                                        const TAtomicFile& file, TLoadFeedback* feedback)
{
    std::vector<std::uint8_t> png;
    // The encoder hands over the PNG in pieces; false asks it to stop.
    const TPngSink sink = [&](const std::uint8_t* bytes, std::size_t size) {
        if (feedback && feedback->Cancelled())
            return false;
        png.insert(png.end(), bytes, bytes + size);
        return true;
    };
    const bool whole = alpha.empty() ? EncodePng(bitmap, sink) : EncodeRgbaPng(bitmap, alpha, sink);
    // Asked before `whole` is looked at, so that a cancelled export is not reported as an empty
    // picture. It also catches a cancel after the last piece.
    if (feedback && feedback->Cancelled())
        throw ELoadCancelled();
    if (!whole)
        ThrowWithReason(EFileNotWritten("Cannot write " + file.Target()), "The picture is empty");
    // The legend's PNG then goes from 0.9 to 0.95, and the zip takes the rest.
    if (feedback)
        feedback->Progress(0.9);
    return png;
}

// Shortest decimal text that reads back as the same double.
std::string Degrees(double value)
{
    char text[32];
    // 17 significant digits bring back any double, so the loop ends with an exact text. Since %g
    // drops trailing zeros, 45 is "45" at once, while a third needs 16 digits.
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    return text;
}

std::string DocumentKml(const TKmzContent& content, bool legend)
{
    double west = 0, east = 0;
    KmlLongitudes(content.West, content.East, west, east);
    std::string kml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n";
    kml += "  <name>" + XmlText(content.Name) + "</name>\n";
    kml += "  <description>" + XmlText(content.Description) + "</description>\n";
    kml += "  <GroundOverlay>\n    <name>" + XmlText(content.Name) + "</name>\n";
    // This name and legend.png below must match the entries WriteKmz adds to the zip, or the
    // viewer finds no picture.
    kml += "    <Icon><href>picture.png</href></Icon>\n    <LatLonBox>\n";
    kml += "      <north>" + Degrees(content.North) + "</north>\n";
    kml += "      <south>" + Degrees(content.South) + "</south>\n";
    kml += "      <east>" + Degrees(east) + "</east>\n";
    kml += "      <west>" + Degrees(west) + "</west>\n";
    kml += "    </LatLonBox>\n  </GroundOverlay>\n";
    if (legend) {
        // At its own size in pixels, its bottom centre a little above the
        // screen's, where the viewer draws it too.
        kml += "  <ScreenOverlay>\n    <name>Legend</name>\n    <Icon><href>legend.png</href></Icon>\n"
               "    <overlayXY x=\"0.5\" y=\"0\" xunits=\"fraction\" yunits=\"fraction\"/>\n"
               "    <screenXY x=\"0.5\" y=\"0.02\" xunits=\"fraction\" yunits=\"fraction\"/>\n"
               "    <size x=\"0\" y=\"0\" xunits=\"pixels\" yunits=\"pixels\"/>\n"
               "  </ScreenOverlay>\n";
    }
    kml += "</Document>\n</kml>\n";
    return kml;
}

// A zip being written: Add for each entry, then Close. It keeps references to the file and the
// errors, so both must outlive it.
class TZip {
public:
    TZip(const std::string& path, const TAtomicFile& file, const TGdalErrors& errors)
        : FHandle(CPLCreateZip(path.c_str(), nullptr)), FFile(file), FErrors(errors)
    {
        if (FHandle == nullptr)
            FErrors.Throw(FFile, "GDAL could not make the zip");
    }
    // Only for the way out by an exception: after Close the handle is null. A failure here goes
    // unreported, as a destructor should not throw.
    ~TZip()
    {
        if (FHandle)
            CPLCloseZip(FHandle);
    }
    TZip(const TZip&) = delete;
    TZip& operator=(const TZip&) = delete;

    void Add(const char* name, const void* bytes, std::size_t size)
    {
        // One entry is opened, written and closed in turn; the first step that fails skips the
        // others and throws.
        if (CPLCreateFileInZip(FHandle, name, nullptr) != CE_None ||
            CPLWriteFileInZip(FHandle, bytes, int(size)) != CE_None || CPLCloseFileInZip(FHandle) != CE_None)
            FErrors.Throw(FFile, "GDAL could not write into the zip");
    }
    void Close()
    {
        void* handle = FHandle;
        // Cleared before the closing is tried, so that the destructor does not close the same
        // handle again if Throw leaves this method.
        FHandle = nullptr;
        if (CPLCloseZip(handle) != CE_None)
            FErrors.Throw(FFile, "GDAL could not finish the zip");
    }

private:
    void* FHandle;
    const TAtomicFile& FFile;
    const TGdalErrors& FErrors;
};

} // namespace

void KmlLongitudes(double west, double east, double& kmlWest, double& kmlEast)
{
    // Brings the west edge into -180..180: 190 becomes -170. At half a turn remainder may give
    // either sign, so 180 is made -180 to have one form.
    kmlWest = std::remainder(west, 360.0);
    if (kmlWest == 180)
        kmlWest = -180;
    // The width is kept rather than the east edge normalised, so east stays greater than west:
    // 170..190 stays as it is, and 180..200 becomes -180..-160.
    kmlEast = kmlWest + (east - west);
}

void WriteKmz(const TKmzContent& content, TAtomicFile& file, TLoadFeedback* feedback)
{
    // Comes first, as the legend's encoding looks up the drivers it registers.
    PrepareGdal();
    // Declared before the GDAL objects below, so it still listens while they are closed.
    const TGdalErrors errors;
    if (feedback && feedback->Cancelled())
        throw ELoadCancelled();
    const std::vector<std::uint8_t> picture = EncodePicture(*content.Picture, content.PictureAlpha, file, feedback);
    // One flag decides both the overlay in the KML and the entry in the zip, so neither appears
    // without the other.
    const bool legend = content.Legend.Width > 0 && content.Legend.Height > 0;
    const std::vector<std::uint8_t> legendPng =
        legend ? EncodeWithGdal(TitledLegend(content.Legend, content.LegendTitle), file, errors, {feedback, 0.9, 0.05})
               : std::vector<std::uint8_t>();
    const std::string kml = DocumentKml(content, legend);

    // Outlives the zip in the block below, which must be closed before its file is read or
    // removed.
    const TMemoryFile zipped(".kmz");
    {
        TZip zip(zipped.Path(), file, errors);
        // The KML first: readers take the first .kml of the archive.
        zip.Add("doc.kml", kml.data(), kml.size());
        zip.Add("picture.png", picture.data(), picture.size());
        if (legend)
            zip.Add("legend.png", legendPng.data(), legendPng.size());
        // Closed by hand, since a failure to finish the archive is thrown only from here.
        zip.Close();
    }
    const std::vector<std::uint8_t> bytes = zipped.Bytes();
    if (bytes.empty())
        errors.Throw(file, "GDAL could not make the zip");
    // The first write to `file`: a cancel or a failure before this point leaves its temporary
    // without any of the KMZ's bytes.
    file.Write(bytes.data(), bytes.size());
    if (feedback)
        feedback->Progress(1.0);
}

} // namespace quorin
