// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureExport.h"

#include "InputFiles.h"
#include "AtomicFile.h"
#include "LineOverlays.h"
#include "ScaleLoading.h"
#include "StreamFeedback.h"
#include "ExportCells.h"
#include "KmzDescription.h"
#include "KmzExport.h"
#include "KmzPictureAlpha.h"
#include "LoadFeedback.h"
#include "ModelColours.h"
#include "PictureDrawing.h"
#include "PictureGeoTiff.h"
#include "ProductError.h"
#include "ViewGeoreference.h"
#include "ZelMapping.h"

#include <ostream>

namespace quorin {

namespace {

// Turns an open product into a picture file, either a KMZ ground overlay or a georeferenced TIFF.
// ExportProductPicture asks PictureExportProblem whether the request fits the output name, refuses
// to overwrite its inputs, then has WriteProductPicture fill a TAtomicFile; Commit comes last, so
// a refusal, an error or a cancel never reaches it. WriteProductPicture loads the colour scale,
// selects the cells for a native view and passes both to the writer of the format. Both writers
// receive overlays whose legend is already switched off.
void WriteKmzPicture(const TProductModel& model, const TExportCells& cells, const TViewOverlays& drawn,
                     const TScaleChoice& scale, TAtomicFile& file, TLoadFeedback* feedback)
{
    TKmzContent content;
    content.Picture = NativeBitmap(model, drawn, scale, cells);
    // Missing cells are see-through, where no line was drawn over them: the
    // cells painted alone tell the lines from the cells.
    const std::unique_ptr<TBitmap> cellsAlone = NativeBitmap(model, TViewOverlays{}, scale, cells);
    content.PictureAlpha = KmzPictureAlpha(model, cells, *content.Picture, cellsAlone.get());
    content.North = cells.North;
    // North and West are outer edges, and rows run southwards, so the height is subtracted: 100
    // rows of 0.25 degrees from North 50 end at South 25.
    content.South = cells.North - cells.Rows * cells.CellHeight;
    content.West = cells.West;
    content.East = cells.West + cells.ColumnCount() * cells.CellWidth;
    content.Legend = LegendPicture(model, scale);
    DescribeProduct(model, model.FileName, content);
    WriteKmz(content, file, feedback);
}

void WriteGeoTiffPicture(const TProductModel& model, const TRenderRequest& view, const TExportCells& cells,
                         const TViewOverlays& drawn, const TScaleChoice& scale, TAtomicFile& file,
                         TLoadFeedback* feedback, std::ostream& errors)
{
    if (view.Native()) {
        // The product's own grid: its cells' edges, exactly.
        TPictureGeoreference place;
        place.Crs = "EPSG:4326";
        // The order is GDAL's geotransform: x origin, x step per column, x step per row, then the
        // same for y. The zeros mean no rotation, and the row step is negative because rows run
        // south. With West -10 and CellWidth 0.5, column 4 starts at longitude -8.
        place.Transform = {cells.West, cells.CellWidth, 0, cells.North, 0, -cells.CellHeight};
        const std::unique_ptr<TBitmap> picture = NativeBitmap(model, drawn, scale, cells);
        WritePictureGeoTiff(OpaqueRows(*picture), place, file, feedback);
        return;
    }
    const TPictureSize size{view.Width, view.Height};
    TMapping mapping;
    // Takes the same spec and size as DrawView below. If the two differed, the georeference would
    // describe other pixels than the ones written.
    SetUpViewMapping(mapping, view.Spec, size.Width, size.Height);
    const TPictureGeoreference place = ViewGeoreference(mapping);
    // A picture a GIS can still show, placed by hand: better than none.
    if (place.Crs.empty())
        errors << "quorin: no coordinate system names the " << PresetInfo(view.Spec.Preset).Title
               << " view: the picture is written without one\n";
    const TDrawnView picture = DrawView(model, view.Spec, size, drawn, scale);
    WritePictureGeoTiff(ViewRows(picture), place, file, feedback);
}

} // namespace

std::string PictureExportProblem(const std::string& output, const TRenderRequest& view, bool cut)
{
    // ExportProductPicture dereferences PictureFormatOf(output) without a test of its own; it
    // relies on a name without a format being turned down here.
    const std::optional<TPictureFormat> format = PictureFormatOf(output);
    if (!format)
        return "a picture export writes " + ExtensionList({TOutputKind::Picture}, true) + ", not " + output;
    if (*format == TPictureFormat::Kmz && !view.Native())
        return "a .kmz holds the product's own longitude and latitude grid: --projection, --centre, --span and "
               "--size are not for it";
    // A .kmz of a view that is not native has already returned above, so this case is met by
    // GeoTIFF names alone.
    if (cut && !view.Native())
        return "--region cuts the product's own grid: --projection, --centre, --span and --size do not go with it";
    return "";
}

void WriteProductPicture(const TProductModel& model, TPictureFormat format, TAtomicFile& file, const TRenderRequest& view,
                        const std::optional<TGeoRegion>& region, const TViewOverlays& overlays,
                        TLoadFeedback* feedback, std::ostream& errors)
{
    const TScaleChoice scale = LoadScaleChoice(view.Scale);
    // Checked before any cell is selected or drawn, so a scale that does not fit costs no
    // painting.
    if (const std::string problem = ScaleProblemFor(model, scale); !problem.empty())
        throw EPictureNotSensible("the colour scale of " + model.Variable + ": " + problem);
    TExportCells cells;
    // For any other view the cells stay as constructed. WriteKmzPicture uses them without looking
    // at the view, so a caller must have ruled out such a .kmz through PictureExportProblem first.
    if (view.Native()) {
        try {
            cells = SelectExportCells(model, region);
        } catch (const ERegionNotExportable& e) {
            // Changed to the type that ExportProductPicture answers with exit status 2.
            throw EPictureNotSensible(e.what());
        }
    }
    // A copy, so the caller's overlays keep their own Legend setting. The KMZ still carries a
    // legend, as a separate picture.
    TViewOverlays drawn = overlays;
    drawn.Legend = false;
    if (format == TPictureFormat::Kmz)
        WriteKmzPicture(model, cells, drawn, scale, file, feedback);
    else
        WriteGeoTiffPicture(model, view, cells, drawn, scale, file, feedback, errors);
}

int ExportProductPicture(const TProductModel& model, const std::string& output, const TRenderRequest& view,
                         const std::optional<TGeoRegion>& region, const TViewOverlays& overlays,
                         TLoadFeedback* feedback, std::ostream& errors)
{
    if (const std::string problem = PictureExportProblem(output, view, region.has_value()); !problem.empty()) {
        errors << "quorin: " << problem << "\n";
        return 2;
    }
    TStreamFeedback console(errors);
    return RunReportingErrors(console, errors, [&] {
        RefuseOverwritingAny(output, {{"product", model.FileName}, {"palette", view.Scale.PaletteFile}});
        TAtomicFile file(output);
        try {
            // The two handlers below sit inside the reporting runner because these outcomes need
            // their own wording and status; other exceptions go on to RunReportingErrors.
            WriteProductPicture(model, *PictureFormatOf(output), file, view, region, overlays, feedback, errors);
        } catch (const EPictureNotSensible& e) {
            errors << "quorin: " << e.what() << "\n";
            return 2;
        } catch (const ELoadCancelled&) {
            errors << "Export cancelled: nothing was written to " << output << "\n";
            return 1;
        }
        file.Commit();
        return 0;
    });
}

int ExportProductPicture(const TProductModel& model, const std::string& output, const TRenderRequest& view,
                         const std::optional<TGeoRegion>& region, const std::vector<std::string>& overlays,
                         TLoadFeedback* feedback, std::ostream& errors)
{
    // The overload called below makes this check again. Making it here too refuses a senseless
    // request before any line file is loaded.
    if (const std::string problem = PictureExportProblem(output, view, region.has_value()); !problem.empty()) {
        errors << "quorin: " << problem << "\n";
        return 2;
    }
    TStreamFeedback console(errors);
    return RunReportingErrors(console, errors, [&] {
        // The inner overload receives lines already loaded and no longer knows their file names,
        // so the overlay files can only be protected from being overwritten here.
        RefuseOverwritingAny(output, PictureInputs({model.FileName}, view, overlays));
        const TLineOverlays lines(overlays);
        return ExportProductPicture(model, output, view, region, lines.Drawn(view), feedback, errors);
    });
}

} // namespace quorin
