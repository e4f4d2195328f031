// SPDX-License-Identifier: GPL-3.0-or-later
// File > Export...: the product shown written for other programs, as the
// command line's --export writes it, for the region drawn when there is
// one; on a thread of its own, with a progress dialog that stops it.
#include "AtomicFile.h"
#include "BackgroundTask.h"
#include "ExportCells.h"
#include "ExportFormat.h"
#include "ExportWrite.h"
#include "PictureExport.h"
#include "ProductError.h"
#include "QuorinForm.h"
#include "RasterView.h"
#include "ViewOverlays.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <QProgressDialog>
#include <QStatusBar>

#include <algorithm>
#include <sstream>

namespace quorin {

namespace {

// The kinds offered, in the dialog's order; the chosen one decides what a
// name without an extension gets.
struct TExportKind {
    const char* Filter;
    const char* Extension;
    bool Picture; // the picture as drawn rather than the values
};

const TExportKind ExportKinds[] = {
    {"GeoTIFF of the values (*.tif *.tiff)", ".tif", false},
    {"GeoTIFF of the picture in the view's projection (*.tif *.tiff)", ".tif", true},
    {"KMZ of the picture and its legend (*.kmz)", ".kmz", true},
    {"netCDF-4 of the values (*.nc)", ".nc", false},
    {"CSV of the region's valid cells (*.csv)", ".csv", false},
};

QString ExportFilters()
{
    QStringList filters;
    for (const TExportKind& kind : ExportKinds)
        filters << kind.Filter;
    return filters.join(";;");
}

const TExportKind& KindOfFilter(const QString& filter)
{
    for (const TExportKind& kind : ExportKinds)
        if (filter == kind.Filter)
            return kind;
    return ExportKinds[0];
}

} // namespace

std::optional<TExportCells> TFormQuorin::ShownExportCells(const TProductModel& model) const
{
    const TWindowRegion* region = CurrentRegion();
    if (!region)
        return std::nullopt;
    // A box of latitude and longitude is written as --region writes it.
    if (region->Box)
        return SelectExportCells(model, *region->Box);
    const std::shared_ptr<const TCellSelection> selection = region->Selection;
    if (!selection || !selection->Fits(model))
        throw ERegionNotExportable("The region's cells are still being worked out: export once its figures show");
    TCellSet set;
    set.FirstRow = selection->FirstRow();
    set.EndRow = selection->EndRow();
    set.ColumnsUsed.assign(std::size_t(model.Columns), false);
    for (std::int32_t row = set.FirstRow; row < set.EndRow; ++row)
        for (const TColumnSpan& span : selection->RowSpans(row))
            std::fill(set.ColumnsUsed.begin() + span.First, set.ColumnsUsed.begin() + span.End, true);
    set.Contains = [selection](std::int32_t row, std::int32_t column) { return selection->Contains(row, column); };
    return SelectExportCells(model, set);
}

void TFormQuorin::CreateProductExportAction()
{
    MenuFileExport = new QAction("Expor&t...", this);
    MenuFileExport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(MenuFileExport, &QAction::triggered, this, [this] { ExportProductAs(); });
    AskProductExportFile = [this](const QString& suggestion, QString& filter) {
        return QFileDialog::getSaveFileName(this, "Export", suggestion, ExportFilters(), &filter);
    };
    FProductExportTimer.setInterval(100);
    connect(&FProductExportTimer, &QTimer::timeout, this, [this] {
        if (FProductExport && FProductExportProgress)
            FProductExportProgress->setValue(FProductExport->Percent());
    });
}

void TFormQuorin::UpdateProductExportAction()
{
    if (MenuFileExport)
        MenuFileExport->setEnabled(FSession.Document().Model() && !FProductExport);
}

void TFormQuorin::ExportProductAs()
{
    const TProductModelPtr& model = FSession.Document().Model();
    if (!model || FProductExport)
        return;
    QString suggestion = FLastFolder.isEmpty() ? QString() : FLastFolder + "/";
    suggestion += QFileInfo(QString::fromStdString(model->FileName)).completeBaseName();
    QString filter = ExportKinds[0].Filter;
    suggestion += ExportKinds[0].Extension;
    QString file = AskProductExportFile(suggestion, filter);
    if (file.isEmpty())
        return;
    const TExportKind& kind = KindOfFilter(filter);
    if (QFileInfo(file).suffix().isEmpty())
        file += kind.Extension;
    ExportShownProduct(file, kind.Picture);
}

bool TFormQuorin::ExportShownProduct(const QString& fileName, bool picture)
{
    const TProductModelPtr model = FSession.Document().Model();
    if (!model || FProductExport)
        return false;
    const std::string output = fileName.toStdString();
    if (picture || PictureFormatOf(output) == TPictureFormat::Kmz)
        return ExportShownPicture(fileName);
    const std::optional<TExportFormat> format = ExportFormatOf(output);
    if (!format) {
        ShowMessageBox("Cannot export to " + fileName,
                       QString("Quorin writes ") + ExportExtensions() + " files; the name's extension says which.");
        return false;
    }
    std::optional<TExportCells> cells;
    try {
        cells = ShownExportCells(*model);
    } catch (const ERegionNotExportable& e) {
        ShowMessageBox("Cannot export the region to " + fileName, QString::fromUtf8(e.what()));
        return false;
    }
    // Every valid cell of a 4 km grid is 37 million lines: asked for by
    // mistake far more often than on purpose.
    if (*format == TExportFormat::Csv && !cells) {
        ShowMessageBox("A CSV export needs a region",
                       "Draw one first: Shift+drag a box over the map, or draw a polygon.");
        return false;
    }
    const TExportCells selected = cells ? *cells : SelectExportCells(*model, std::nullopt);
    auto work = [model, output, format = *format, selected, product = ShownProductPath()](TLoadFeedback& feedback) {
        // Before anything is written: the export must never take the place
        // of what it is made from.
        RefuseOverwriting(output, model->FileName);
        TAtomicFile file(output);
        WriteExport(*model, selected, format, file, &feedback, product);
        file.Commit();
    };
    StartProductExport(fileName, std::move(work));
    return true;
}

bool TFormQuorin::ExportShownPicture(const QString& fileName)
{
    const TProductModelPtr model = FSession.Document().Model();
    const std::string output = fileName.toStdString();
    const std::optional<TPictureFormat> format = PictureFormatOf(output);
    if (!format) {
        ShowMessageBox("Cannot export the picture to " + fileName,
                       "A picture is written as a GeoTIFF (.tif, .tiff) or a KMZ (.kmz).");
        return false;
    }
    // The picture as the view draws it; a KMZ lies on longitude and
    // latitude, so it is always the product's own grid.
    TRenderRequest view;
    view.Spec = FSpec;
    view.Graticule = FSession.Document().Graticule();
    view.Scale = FSession.Document().ScaleChoice();
    if (*format == TPictureFormat::GeoTiff && ImageDisplay->Projected()) {
        const QSize size = ProjectedSize();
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
    if (const TWindowRegion* region = CurrentRegion(); region && region->Box && !view.Reprojected)
        box = region->Box;
    if (const std::string problem = PictureExportProblem(output, view, box.has_value()); !problem.empty()) {
        ShowMessageBox("Cannot export the picture to " + fileName, QString::fromStdString(problem));
        return false;
    }
    TViewOverlays overlays = FSession.Document().Overlays();
    overlays.Graticule = view.Graticule;
    auto work = [this, model, output, format = *format, view, box, overlays](TLoadFeedback& feedback) {
        RefuseOverwriting(output, model->FileName);
        TAtomicFile file(output);
        std::ostringstream notes;
        WriteProductPicture(*model, format, file, view, box, overlays, &feedback, notes);
        file.Commit();
        FProductExportNotes = notes.str();
    };
    StartProductExport(fileName, std::move(work));
    return true;
}

void TFormQuorin::StartProductExport(const QString& fileName, TBackgroundTask::TWork work)
{
    FProductExportFile = fileName;
    FProductExportNotes.clear();
    FProductExport = std::make_unique<TBackgroundTask>(std::move(work), [this] {
        QMetaObject::invokeMethod(this, [this] { ProductExportFinished(); }, Qt::QueuedConnection);
    });
    FProductExportProgress = new QProgressDialog("Writing " + QFileInfo(fileName).fileName(), "Cancel", 0, 100, this);
    FProductExportProgress->setWindowTitle("Export");
    FProductExportProgress->setWindowModality(Qt::WindowModal);
    // At once: the window's lines are drawn from where the window holds
    // them, so the window takes no input until the export ends.
    FProductExportProgress->setMinimumDuration(0);
    FProductExportProgress->setAutoClose(false);
    FProductExportProgress->setAutoReset(false);
    connect(FProductExportProgress, &QProgressDialog::canceled, this, [this] { CancelProductExport(); });
    FProductExportTimer.start();
    UpdateProductExportAction();
}

void TFormQuorin::CancelProductExport()
{
    if (FProductExport)
        FProductExport->Cancel();
}

void TFormQuorin::ProductExportFinished()
{
    if (!FProductExport)
        return;
    const std::unique_ptr<TBackgroundTask> task = std::move(FProductExport);
    FProductExportTimer.stop();
    if (FProductExportProgress) {
        FProductExportProgress->hide();
        FProductExportProgress->deleteLater();
        FProductExportProgress = nullptr;
    }
    UpdateProductExportAction();
    if (task->WasCancelled()) {
        statusBar()->showMessage("Export cancelled: nothing was written to " + FProductExportFile, 5000);
        return;
    }
    if (!task->Error().empty()) {
        ShowMessageBox(QString::fromStdString(task->Error()), QString::fromStdString(task->Reason()));
        return;
    }
    // Such as a picture in a projection no CRS names, written without one.
    const QString notes = QString::fromStdString(FProductExportNotes).trimmed();
    statusBar()->showMessage("Exported " + FProductExportFile + (notes.isEmpty() ? QString() : ": " + notes), 10000);
}

} // namespace quorin
