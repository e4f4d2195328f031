// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderCommand.h"

#include "InputFiles.h"
#include "AtomicFile.h"
#include "BitmapPng.h"
#include "CellsCutShort.h"
#include "CommandLine.h"
#include "LineOverlays.h"
#include "ProductOpening.h"
#include "ScaleLoading.h"
#include "ComparisonRender.h"
#include "StreamFeedback.h"
#include "ModelColours.h"
#include "ProductLayout.h"
#include "RenderView.h"

#include <memory>
#include <optional>
#include <ostream>

namespace quorin {

namespace {

const char* const Positional[] = {"OUT.png", "PRODUCT"};

int Run(const TCommandLine& line, std::ostream&, std::ostream& errors)
{
    for (const std::string& warning : line.Warnings)
        errors << "quorin: " << warning << "\n";
    // A non-empty Compare sends the whole job to RenderComparison. The operation is used on that
    // path alone; RenderProduct is never given it.
    if (!line.Compare.empty())
        return RenderComparison(line.Output, line.Product, line.Compare, line.Operation, errors, line.Read, line.View,
                                line.Overlays);
    return RenderProduct(line.Output, line.Product, errors, line.Read, line.View, line.Overlays);
}

} // namespace

const TCommand RenderCommandEntry{
    "--render",
    "OUT.png [--compare OTHER] [VIEW OPTIONS] PRODUCT",
    "draw PRODUCT as the viewer shows it (raster,\n"
    "boundary lines and legend) into OUT.png,\n"
    "without a window or display; with --compare,\n"
    "the change from OTHER to PRODUCT\n",
    Positional,
    2,
    "--render takes OUT.png and PRODUCT",
    Run,
    true,
};

// Status 2 is kept for a scale that does not suit the product's variable. A product that does not
// open, has no grid or was cut short gives 1, as does a picture that cannot be saved.
int RenderProduct(const std::string& outputPng, const std::string& product, std::ostream& errors,
                  const TReadOptions& options, const TRenderRequest& view, const std::vector<std::string>& overlays)
{
    TStreamFeedback feedback(errors);
    return RunReportingErrors(feedback, errors, [&] {
        // Before anything is read or written: the picture must never take
        // the place of what it is drawn from.
        RefuseOverwritingAny(outputPng, PictureInputs({product}, view, overlays));
        // The line files and the scale are taken up before the product is opened, so that trouble
        // with them comes out before the longer read is spent.
        const TLineOverlays lines(overlays);
        const TScaleChoice scale = LoadScaleChoice(view.Scale);

        std::optional<TOpenedProduct> opened = OpenOrReport(product, options, feedback);
        if (!opened)
            return 1;
        // A .bz2's twin is the file read; it may have come into being just now.
        RefuseOverwriting(outputPng, opened->FileRead);
        // Both names refer into opened, which therefore has to outlive the drawing and the check
        // for cut cells below.
        TReadResult& read = opened->Read;
        const TProductModel& model = *read.Model;
        WarnOfUnusedReadOptions(options, model, errors);
        // A model can come back without a grid. It is turned away here, before the scale check and
        // the drawing, which both work on it.
        if (model.Rows <= 0 || model.Columns <= 0) {
            feedback.ShowProblem("No raster to draw: the file is too small to hold a product grid.", ProductLayout::NoGridReason());
            return 1;
        }
        // Whether a scale fits depends on the model, so this check has to wait until the product
        // is open, although the scale itself was loaded earlier.
        if (const std::string problem = ScaleProblemFor(model, scale); !problem.empty()) {
            errors << "quorin: the colour scale of " << model.Variable << ": " << problem << "\n";
            return 2;
        }
        const TViewOverlays drawn = lines.Drawn(view);
        // A native view passes no size and leaves it to RenderView; any other view passes its own,
        // so a Width of 800 and a Height of 600 ask for 800 by 600.
        const std::optional<TPictureSize> size =
            view.Native() ? std::nullopt : std::optional<TPictureSize>(TPictureSize{view.Width, view.Height});
        // Drawing reads the cells, so a cut file can be noticed only afterwards. The PNG is saved
        // after that check, which leaves outputPng untouched when the cells turn out to be void.
        const std::unique_ptr<TBitmap> picture = RenderView(&model, view.Spec, drawn, size, scale);
        // Cells that read as zeros since the file was cut are no picture.
        if (DropCellsCutShort(read)) {
            feedback.ShowProblem(read.Notice, read.NoticeReason);
            return 1;
        }
        // A failed write raises its reason; only an empty picture is refused quietly.
        if (!SaveBitmapPng(*picture, outputPng)) {
            errors << "Cannot write " << outputPng << "\n";
            return 1;
        }
        return 0;
    });
}

} // namespace quorin
