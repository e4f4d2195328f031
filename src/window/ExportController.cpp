// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportController.h"

#include "AtomicFile.h"
#include "BackgroundAnimation.h"
#include "BackgroundTask.h"
#include "ExportFormat.h"
#include "FileNames.h"
#include "OutputFormats.h"
#include "ExportWrite.h"
#include "PictureExport.h"
#include "ProductError.h"
#include "RasterView.h"
#include "RegionController.h"
#include "Session.h"
#include "ViewOverlays.h"
#include "WindowServices.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMetaObject>
#include <QStatusBar>
#include <algorithm>
#include <sstream>

namespace quorin {

namespace {

// Runs the exports of a sequence as an animation and of the shown product as data or a picture.
// Each starts with a dialog that settles the file name and kind, gathers what it needs from the
// session and the view, and hands that to a background job. The job's end comes back as a queued
// call on the window's thread, where the finishing method takes the job, closes the progress
// dialog and reports. The two job pointers double as the running flags: they bar a second export
// of the kind and disable its action.
QString Joined(const std::vector<std::string>& filters)
{
    // Two filters "A" and "B" become "A;;B", the form in which Qt's file dialogs take a list.
    QStringList joined;
    for (const std::string& filter : filters)
        joined << QString::fromStdString(filter);
    return joined.join(";;");
}

} // namespace

TExportController::TExportController(TWindowServices& window, const TRegionController& region)
    : FWindow(window), FRegion(region), FProgress(window.Window())
{
    QMainWindow* frame = window.Window();
    FAnimationAction = new QAction("&Export Animation...", frame);
    QObject::connect(FAnimationAction, &QAction::triggered, frame, [this] { AskAnimation(); });
    FProductAction = new QAction("Expor&t...", frame);
    FProductAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QObject::connect(FProductAction, &QAction::triggered, frame, [this] { AskProduct(); });
    const auto update = [this] { UpdateActions(); };
    // The actions follow the session from here on; the direct call below sets their first state,
    // before any of these events has come.
    window.Session().Listen({.Shown = update, .Cleared = update, .Begun = update});
    UpdateActions();
}

// Their threads end before the controller they report to.
TExportController::~TExportController()
{
    FAnimation.reset();
    FProduct.reset();
}

QString TExportController::ProductFilters() { return Joined(ExportDialogFilters()); }

QString TExportController::AnimationFilters() { return Joined(AnimationDialogFilters()); }

// Has to run after each change of FAnimation or FProduct as well as of the session, since a set
// pointer disables its action.
void TExportController::UpdateActions()
{
    const TSession& session = FWindow.Session();
    // SequenceOpen is asked first, so that the entries are looked at only for an open sequence.
    FAnimationAction->setEnabled(session.SequenceOpen() && !session.Sequence().Entries.empty() && !FAnimation);
    FProductAction->setEnabled(session.Document().Model() && !FProduct);
}

void TExportController::AskAnimation()
{
    if (FWindow.Session().Sequence().Entries.empty() || FAnimation)
        return;
    const QString folder = FWindow.LastFolder();
    // The animation is named after the folder it is offered in: with "/data/chl" and the extension
    // "gif" the suggestion is "/data/chl/chl.gif", and with no last folder it is "animation.gif".
    QString suggestion = folder.isEmpty() ? QString() : folder + "/";
    suggestion += QFileInfo(folder).fileName().isEmpty() ? QString("animation") : QFileInfo(folder).fileName();
    const TOutputFormat* first = FormatOfFilter(AnimationDialogFilters().front());
    suggestion += QString(".") + first->Extension();
    const QString file = AskAnimationFile(suggestion);
    if (file.isEmpty())
        return;
    // A name without an extension is the first kind offered's; one of
    // another kind is refused with the kinds there are.
    const std::string typed = file.toStdString();
    const TExportTarget target = ResolveAnimationName(typed, LowerExtension(typed).empty() ? first : nullptr);
    if (!target.Format) {
        FWindow.Message("Cannot export to " + file, QString::fromStdString(target.Problem));
        return;
    }
    ExportAnimation(QString::fromStdString(target.Path));
}

// Returns true once the job has started, not when the file is written; how it went is told by
// AnimationFinished. FramesPerSecond must be set before this is called, as calling an empty
// std::function throws.
bool TExportController::ExportAnimation(const QString& fileName)
{
    if (FWindow.Session().Sequence().Entries.empty() || FAnimation)
        return false;
    TAnimationRequest request;
    request.Output = fileName.toStdString();
    request.Entries = FWindow.Session().Sequence().Entries;
    // The first entry's variable stands for the whole animation; the check above makes sure that
    // there is a first entry.
    request.Variable = FWindow.Session().Sequence().Entries.front().Variable;
    request.Spec = FWindow.ViewSpec();
    // The native view shows the product's own grid, whatever centre a
    // globe left behind: its frames are the whole grid, as --animate draws
    // it without --centre.
    if (request.Spec.Preset == TViewPreset::Equirectangular)
        request.Spec = TViewSpec{};
    request.Graticule = FWindow.Session().Document().Graticule();
    request.Overlays = FWindow.Session().Document().OverlayNames();
    request.FramesPerSecond = FramesPerSecond();
    request.Chosen = FWindow.Session().Document().ScaleChoice();
    const int count = int(request.Entries.size());

    // The dialog is up before the job exists, so the first progress value finds it started. A
    // cancel that came in between would do nothing, as FAnimation is still null.
    FProgress.Start({.Title = "Export Animation",
                     .Text = "Writing " + QFileInfo(fileName).fileName(),
                     .Maximum = count,
                     .Modal = true,
                     .ShowAtOnce = true},
                    [this] { CancelAnimation(); });

    TBackgroundAnimation::TEvents events;
    events.Progress = [this](std::size_t done, std::size_t) {
        QMetaObject::invokeMethod(FWindow.Window(), [this, done] { FProgress.SetValue(int(done)); }, Qt::QueuedConnection);
    };
    // Queued, so the finish runs from the window's event loop and not inside the job's own call.
    // Even a job that ends at once is thus finished only after FAnimation has been set below.
    events.Finished = [this] {
        QMetaObject::invokeMethod(FWindow.Window(), [this] { AnimationFinished(); }, Qt::QueuedConnection);
    };
    FAnimation = std::make_unique<TBackgroundAnimation>(std::move(request), std::move(events));
    UpdateActions();
    return true;
}

void TExportController::CancelAnimation()
{
    // This only asks the job to stop. FAnimation stays set until AnimationFinished has run, so no
    // other animation can start in between.
    if (FAnimation)
        FAnimation->Cancel();
}

void TExportController::AnimationFinished()
{
    if (!FAnimation)
        return;
    // Taking the job out of the member first lets UpdateActions enable the action again, while the
    // local pointer keeps the result and the request alive to the end of the method. A second call
    // would find the member null and return.
    const std::unique_ptr<TBackgroundAnimation> job = std::move(FAnimation);
    TBackgroundAnimation::TResult& result = job->Result();
    FProgress.End();
    UpdateActions();
    const QString file = QString::fromStdString(job->Request().Output);
    QStringList left;
    for (const std::string& failure : result.Failures)
        left << QString::fromStdString(failure).trimmed();
    // The products left out are handed over before the cancel and the error are looked at, so
    // their details show however the job ended.
    if (!left.isEmpty())
        OnLeftOut(left, {});
    if (result.Cancelled)
        return;
    if (result.Error) {
        // Raised again only to get at the exception's own text and at the reason ReasonOf finds
        // for it.
        try {
            std::rethrow_exception(result.Error);
        } catch (const std::exception& error) {
            FWindow.Message(QString::fromUtf8(error.what()), QString::fromStdString(ReasonOf(error)));
        }
        return;
    }
    // No error and yet no frame means that there is nothing to show for the run; the first
    // failure, if any, serves as the reason.
    if (result.Frames == 0) {
        FWindow.Message("Cannot write " + file + ": no product gave a frame",
                       result.Failures.empty() ? QString() : QString::fromStdString(result.Failures.front()).trimmed());
        return;
    }
    // The second call carries only the line of text, the list having gone out above. With 2
    // failures among 12 entries it reads "2 of 12 products left out of" and the file's name.
    if (!result.Failures.empty())
        OnLeftOut({}, QString("%1 of %2 products left out of %3")
                                   .arg(result.Failures.size())
                                   .arg(job->Request().Entries.size())
                                   .arg(QFileInfo(file).fileName()));
}

// An empty answer means that no region is drawn, which the caller turns into the whole product or,
// for CSV, into a refusal. The exception means that there is a region but its cells cannot be used
// yet.
std::optional<TExportCells> TExportController::ShownExportCells(const TProductModel& model) const
{
    const TWindowRegion* region = FRegion.Current();
    if (!region)
        return std::nullopt;
    // A box of latitude and longitude is written as --region writes it.
    if (region->Box)
        return SelectExportCells(model, *region->Box);
    const std::shared_ptr<const TCellSelection> selection = region->Selection;
    // The selection may still be missing, or may not fit this model's grid; its row and column
    // numbers would then mean nothing here.
    if (!selection || !selection->Fits(model))
        throw ERegionNotExportable("The region's cells are still being worked out: export once its figures show");
    TCellSet set;
    set.FirstRow = selection->FirstRow();
    set.EndRow = selection->EndRow();
    // Columns are marked if any row of the shape uses them. Spans leave out their end: 2 to 5 in
    // one row and 4 to 8 in the next mark columns 2 to 7.
    set.ColumnsUsed.assign(std::size_t(model.Columns), false);
    for (std::int32_t row = set.FirstRow; row < set.EndRow; ++row)
        for (const TColumnSpan& span : selection->RowSpans(row))
            std::fill(set.ColumnsUsed.begin() + span.First, set.ColumnsUsed.begin() + span.End, true);
    // The marked columns are the union over all rows, so each cell still has to be asked for: in
    // the example above column 7 is marked, but the first row does not hold it. The captured
    // pointer keeps the selection alive for as long as the set's function is.
    set.Contains = [selection](std::int32_t row, std::int32_t column) { return selection->Contains(row, column); };
    return SelectExportCells(model, set);
}

void TExportController::AskProduct()
{
    const TProductModelPtr& model = FWindow.Session().Document().Model();
    if (!model || FProduct)
        return;
    const QString folder = FWindow.LastFolder();
    QString suggestion = folder.isEmpty() ? QString() : folder + "/";
    // The product's own name keeps what tells products apart (resolution,
    // product type): a 4 km and a 9 km export of one month do not clash.
    const std::vector<std::string> filters = ExportDialogFilters();
    const TOutputFormat* first = FormatOfFilter(filters.front());
    suggestion += QString::fromStdString(DefaultExportName(FWindow.Session().ShownProductPath(), *first));
    QString filter = QString::fromStdString(filters.front());
    const QString file = AskProductFile(suggestion, filter);
    if (file.isEmpty())
        return;
    // The kind chosen decides what a name without a known extension gets,
    // and which of the two GeoTIFFs a .tif is.
    const TExportTarget target = ResolveExportName(file.toStdString(), FormatOfFilter(filter.toStdString()));
    if (!target.Format) {
        FWindow.Message("Cannot export to " + file, QString::fromStdString(target.Problem));
        return;
    }
    // The extension alone cannot tell a picture from data for a .tif, so the kind of the format
    // found goes along with the name.
    ExportShownProduct(QString::fromStdString(target.Path), target.Format->Kind == TOutputKind::Picture);
}

// Refusals are told here, on the window's thread and before any job starts; true means only that
// the job is running.
bool TExportController::ExportShownProduct(const QString& fileName, bool picture)
{
    const TProductModelPtr model = FWindow.Session().Document().Model();
    if (!model || FProduct)
        return false;
    const std::string output = fileName.toStdString();
    // A .kmz name goes to the picture export even when `picture` is false.
    if (picture || PictureFormatOf(output) == TPictureFormat::Kmz)
        return ExportShownPicture(fileName);
    const std::optional<TExportFormat> format = ExportFormatOf(output);
    if (!format) {
        FWindow.Message("Cannot export to " + fileName,
                        QString("Quorin writes ") + ExportExtensions() + " files; the name's extension says which.");
        return false;
    }
    std::optional<TExportCells> cells;
    try {
        cells = ShownExportCells(*model);
    } catch (const ERegionNotExportable& e) {
        FWindow.Message("Cannot export the region to " + fileName, QString::fromUtf8(e.what()));
        return false;
    }
    // Every valid cell of a 4 km grid is 37 million lines: asked for by
    // mistake far more often than on purpose.
    if (*format == TExportFormat::Csv && !cells) {
        FWindow.Message("A CSV export needs a region",
                       "Draw one first: Shift+drag a box over the map, or draw a polygon.");
        return false;
    }
    // Without a region the selection is made with no box, for the whole product.
    const TExportCells selected = cells ? *cells : SelectExportCells(*model, std::nullopt);
    // The work runs on the job's thread after this method has returned, so it captures its values
    // by copy and nothing by reference.
    auto work = [model, output, format = *format, selected, product = FWindow.Session().ShownProductPath()](TLoadFeedback& feedback) {
        // Before anything is written: the export must never take the place
        // of what it is made from.
        RefuseOverwriting(output, model->FileName);
        TAtomicFile file(output);
        WriteExport(*model, selected, format, file, &feedback, product);
        // Reached only when the whole write has come through: an exception from WriteExport leaves
        // the work before the commit.
        file.Commit();
    };
    StartProductExport(fileName, std::move(work));
    return true;
}

// Builds the render request for one of two pictures: the reprojected view at its size in the
// window, or the product's own grid with the default view. A GeoTIFF may be either, depending on
// what the map shows.
bool TExportController::ExportShownPicture(const QString& fileName)
{
    const TProductModelPtr model = FWindow.Session().Document().Model();
    const std::string output = fileName.toStdString();
    const std::optional<TPictureFormat> format = PictureFormatOf(output);
    if (!format) {
        FWindow.Message("Cannot export the picture to " + fileName,
                       "A picture is written as a GeoTIFF (.tif, .tiff) or a KMZ (.kmz).");
        return false;
    }
    // The picture as the view draws it; a KMZ lies on longitude and
    // latitude, so it is always the product's own grid.
    TRenderRequest view;
    view.Spec = FWindow.ViewSpec();
    view.Graticule = FWindow.Session().Document().Graticule();
    view.Scale = FWindow.Session().Document().ScaleChoice();
    if (*format == TPictureFormat::GeoTiff && FWindow.Map()->Projected()) {
        const QSize size = FWindow.ProjectedSize();
        // Only the reprojected picture is given a size; on the native path width and height stay
        // as the request sets them by default.
        view.Width = size.width();
        view.Height = size.height();
        view.SizeGiven = true;
        view.Reprojected = true;
    } else {
        view.Spec = TViewSpec();
    }
    // Only a box of latitude and longitude cuts the product's own grid; a
    // shape drawn on the map leaves the picture whole.
    std::optional<TGeoRegion> box;
    if (const TWindowRegion* region = FRegion.Current(); region && region->Box && !view.Reprojected)
        box = region->Box;
    // Asked before the job starts, so that a picture that cannot be written is refused with its
    // reason and no progress dialog comes up. An empty text means no problem.
    if (const std::string problem = PictureExportProblem(output, view, box.has_value()); !problem.empty()) {
        FWindow.Message("Cannot export the picture to " + fileName, QString::fromStdString(problem));
        return false;
    }
    TViewOverlays overlays = FWindow.Session().Document().Overlays();
    // The overlays are given the request's graticule, so that both say the same.
    overlays.Graticule = view.Graticule;
    auto work = [this, model, output, format = *format, view, box, overlays](TLoadFeedback& feedback) {
        RefuseOverwriting(output, model->FileName);
        TAtomicFile file(output);
        std::ostringstream notes;
        WriteProductPicture(*model, format, file, view, box, overlays, &feedback, notes);
        file.Commit();
        // Written on the job's thread and read in ProductFinished, which runs after the work has
        // ended. StartProductExport must not clear it once the work may be running.
        FProductNotes = notes.str();
    };
    StartProductExport(fileName, std::move(work));
    return true;
}

// The file name and the notes are set before the task is made, since its work may begin at once
// and writes the notes itself.
void TExportController::StartProductExport(const QString& fileName, std::function<void(TLoadFeedback&)> work)
{
    FProductFile = fileName;
    FProductNotes.clear();
    FProduct = std::make_unique<TBackgroundTask>(std::move(work), [this] {
        QMetaObject::invokeMethod(FWindow.Window(), [this] { ProductFinished(); }, Qt::QueuedConnection);
    });
    // Modal at once: the window's lines are drawn from where the window
    // holds them, so the window takes no input until the export ends.
    FProgress.Start({.Title = "Export", .Text = "Writing " + QFileInfo(fileName).fileName(), .Modal = true},
                    [this] { CancelProduct(); },
                    [this] { return FProduct ? FProduct->Percent() : 0; });
    UpdateActions();
}

void TExportController::CancelProduct()
{
    if (FProduct)
        FProduct->Cancel();
}

void TExportController::ProductFinished()
{
    if (!FProduct)
        return;
    const std::unique_ptr<TBackgroundTask> task = std::move(FProduct);
    FProgress.End();
    UpdateActions();
    // The cancel is looked at before the error, so a stopped export ends in a line in the status
    // bar and not in a message box, whatever error text the task holds.
    if (task->WasCancelled()) {
        FWindow.Window()->statusBar()->showMessage("Export cancelled: nothing was written to " + FProductFile, 5000);
        return;
    }
    if (!task->Error().empty()) {
        FWindow.Message(QString::fromStdString(task->Error()), QString::fromStdString(task->Reason()));
        return;
    }
    // Such as a picture in a projection no CRS names, written without one.
    const QString notes = QString::fromStdString(FProductNotes).trimmed();
    // Notes follow the name after a colon, and without any the line ends at the name. It stays for
    // 10 seconds, twice as long as the line for a cancel.
    FWindow.Window()->statusBar()->showMessage("Exported " + FProductFile + (notes.isEmpty() ? QString() : ": " + notes), 10000);
}

} // namespace quorin
