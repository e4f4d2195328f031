/*
 * Runs a load without a window and saves either the viewer's own raster or a reprojected copy as a
 * PNG. Failures, whether returned or thrown, end in exit status 1.
 */
#include "RenderCommand.h"

#include "BitmapPng.h"
#include "ConsoleFeedback.h"
#include "ProductViewer.h"
#include "ZelMapping.h"

#include <exception>
#include <ostream>

namespace quorin {

int RenderProduct(const std::string& outputPng, const std::string& product, std::ostream& errors, const TReadOptions& options,
                  const TRenderView& view)
{
    TConsoleFeedback feedback(errors);
    try {
        TProductViewer viewer({}, false);
        viewer.SetGraticule(view.Graticule);
        // A true result is not enough: a failure recorded by the feedback during the load also
        // stops the command before a PNG is written.
        if (!viewer.LoadProduct(product, feedback, options) || feedback.Failed)
            return 1;
        if (viewer.Raster().Empty()) {
            errors << "No raster to draw: the file is too small to hold a product grid.\n";
            return 1;
        }
        TBitmap reprojected;
        // The target gets its size before RenderView draws into it. For a native view it stays
        // empty and the viewer's raster is saved.
        if (!view.Native()) {
            TMapping mapping;
            SetUpViewMapping(mapping, view.Spec, view.Width, view.Height);
            reprojected.SetSize(view.Width, view.Height);
            viewer.RenderView(mapping, reprojected);
        }
        if (!SaveBitmapPng(view.Native() ? viewer.Raster() : reprojected, outputPng)) {
            errors << "Cannot write " << outputPng << "\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        feedback.ShowError(e);
    } catch (...) {
        errors << "An unknown error occurred.\n";
    }
    return 1;
}

} // namespace quorin
