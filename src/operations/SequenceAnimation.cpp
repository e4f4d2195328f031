// SPDX-License-Identifier: GPL-3.0-or-later
#include "SequenceAnimation.h"

#include "AtomicFile.h"
#include "CellsCutShort.h"
#include "ProductOpening.h"
#include "DateStamp.h"
#include "FrameLegend.h"
#include "LoadFeedback.h"
#include "ModelColours.h"
#include "OutputFormats.h"
#include "ProductError.h"
#include "ProductLayout.h"
#include "ProductModel.h"
#include "ViewPresets.h"
#include "ZelMapping.h"

#include <optional>
#include <utility>

namespace quorin {

TSequenceAnimation::TSequenceAnimation(std::string output, TAnimationLook look)
    : FOutput(std::move(output)), FLook(std::move(look))
{
}

// The frame of one product, or nothing when it could not be read (its
// message and reason then went to `feedback`).
std::unique_ptr<TBitmap> TSequenceAnimation::DrawFrame(const TSequenceEntry& entry, TLoadFeedback& feedback)
{
    RefuseOverwriting(FOutput, entry.Path);
    TReadOptions read = FLook.Read;
    read.Variable = entry.Variable;
    std::optional<TOpenedProduct> opened = OpenOrReport(entry.Path, read, feedback, TTwinPolicy::Memory);
    if (!opened)
        return nullptr;
    TReadResult& result = opened->Read;
    TProductModel& model = *result.Model;
    if (!model.HasCells()) {
        feedback.ShowProblem(entry.Path + ": no raster to draw: the file is too small to hold a product grid.",
                             ProductLayout::NoGridReason());
        return nullptr;
    }
    FScale.Apply(model);
    if (const std::string problem = ScaleProblemFor(model, FLook.Chosen); !problem.empty()) {
        feedback.ShowProblem(entry.Path + ": the colour scale of " + model.Variable + ": " + problem, {});
        return nullptr;
    }
    // The legend is drawn last, titled, where it hides the least of the map;
    // the graticule's labels keep clear of it and of the date stamp.
    const std::string stampText = DateStampText(entry.Time);
    const TRect stamp = DateStampBox(stampText, FLook.Size.Width, FLook.Size.Height);
    TViewOverlays drawn = FLook.Drawn;
    drawn.Legend = false;
    drawn.LabelsKeepClear.push_back(stamp);
    TRgbaPicture legend;
    TRect legendPlace{};
    if (FLook.Drawn.Legend) {
        legend = FrameLegendPicture(model, FLook.Chosen);
        TMapping mapping;
        SetUpViewMapping(mapping, FLook.Spec, FLook.Size.Width, FLook.Size.Height);
        legendPlace = FrameLegendPlace(mapping, FLook.Size, {legend.Width, legend.Height}, stamp);
        drawn.LabelsKeepClear.push_back(legendPlace);
    }
    std::unique_ptr<TBitmap> frame = RenderView(&model, FLook.Spec, drawn, FLook.Size, FLook.Chosen);
    // Cells that read as zeros since the file was cut are no picture.
    if (DropCellsCutShort(result)) {
        feedback.ShowProblem(result.Notice, result.NoticeReason);
        return nullptr;
    }
    DrawDateStamp(*frame, stampText);
    if (FLook.Drawn.Legend)
        DrawPicture(*frame, legend, legendPlace);
    return frame;
}

bool TSequenceAnimation::Add(const TSequenceEntry& entry, TLoadFeedback& feedback)
{
    if (feedback.Cancelled())
        throw ELoadCancelled();
    std::unique_ptr<TBitmap> frame;
    try {
        frame = DrawFrame(entry, feedback);
    } catch (const ELoadCancelled&) {
        throw;
    } catch (const EAnimationFailed&) {
        throw;
    } catch (const EFileNotWritten&) {
        // The output is one of the products: no frame may be written at all.
        throw;
    } catch (const std::exception& error) {
        ShowError(feedback, error);
        return false;
    }
    if (!frame)
        return false;
    if (!FWriter)
        FWriter = OpenAnimation(FOutput, AnimationFormatFor(FOutput), {FLook.Size.Width, FLook.Size.Height, FLook.FramesPerSecond});
    FWriter->AddFrame(*frame);
    ++FFrames;
    return true;
}

void TSequenceAnimation::Finish()
{
    if (FWriter)
        FWriter->Finish();
}

} // namespace quorin
