// SPDX-License-Identifier: GPL-3.0-or-later
// File > Export...: the product shown written for other programs, as the
// command line's --export writes it, for the region drawn when there is
// one; on a thread of its own, with a progress dialog that stops it.
#include "AtomicFile.h"
#include "BackgroundTask.h"
#include "ExportCells.h"
#include "ExportFormat.h"
#include "ExportWrite.h"
#include "ProductError.h"
#include "QuorinForm.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <QProgressDialog>
#include <QStatusBar>

#include <algorithm>

namespace quorin {

namespace {

// The kinds offered, in the dialog's order; the chosen one decides what a
// name without an extension gets.
struct TExportKind {
    // Also the key by which ExtensionOfFilter finds the kind again, compared as a whole string.
    const char* Filter;
    const char* Extension;
};

// The first entry is the default, for the suggested name as well as for a filter that matches
// none.
const TExportKind ExportKinds[] = {
    {"GeoTIFF of the values (*.tif *.tiff)", ".tif"},
    {"netCDF-4 of the values (*.nc)", ".nc"},
    {"CSV of the region's valid cells (*.csv)", ".csv"},
};

QString ExportFilters()
{
    QStringList filters;
    for (const TExportKind& kind : ExportKinds)
        filters << kind.Filter;
    // Two semicolons are what Qt's file dialogs expect between filters.
    return filters.join(";;");
}

const char* ExtensionOfFilter(const QString& filter)
{
    for (const TExportKind& kind : ExportKinds)
        if (filter == kind.Filter)
            return kind.Extension;
    return ExportKinds[0].Extension;
}

} // namespace

// Nothing means that no region is drawn, which the caller takes as the whole product. Throws
// ERegionNotExportable while the region has no selection that fits this model.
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
    // Collects the columns used in at least one row. Spans exclude their End: 2 to 5 in one row
    // and 4 to 8 in another mark columns 2 to 7. A marked column need not belong to the region in
    // every row, so Contains still decides cell by cell.
    for (std::int32_t row = set.FirstRow; row < set.EndRow; ++row)
        for (const TColumnSpan& span : selection->RowSpans(row))
            std::fill(set.ColumnsUsed.begin() + span.First, set.ColumnsUsed.begin() + span.End, true);
    // Holds the selection by its shared pointer, so it stays alive on the export's thread even if
    // the region is redrawn meanwhile.
    set.Contains = [selection](std::int32_t row, std::int32_t column) { return selection->Contains(row, column); };
    return SelectExportCells(model, set);
}

void TFormQuorin::CreateProductExportAction()
{
    MenuFileExport = new QAction("Expor&t...", this);
    MenuFileExport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(MenuFileExport, &QAction::triggered, this, [this] { ExportProductAs(); });
    // `filter` goes in as the kind to start with and comes back as the kind chosen.
    AskProductExportFile = [this](const QString& suggestion, QString& filter) {
        return QFileDialog::getSaveFileName(this, "Export", suggestion, ExportFilters(), &filter);
    };
    // The dialog polls the task ten times a second, so the export's thread never touches a widget.
    FProductExportTimer.setInterval(100);
    connect(&FProductExportTimer, &QTimer::timeout, this, [this] {
        if (FProductExport && FProductExportProgress)
            FProductExportProgress->setValue(FProductExport->Percent());
    });
}

void TFormQuorin::UpdateProductExportAction()
{
    // Depends on the model and on a running export, so it has to be called again whenever either
    // changes.
    if (MenuFileExport)
        MenuFileExport->setEnabled(FDocument.Model() && !FProductExport);
}

void TFormQuorin::ExportProductAs()
{
    const TProductModelPtr& model = FDocument.Model();
    if (!model || FProductExport)
        return;
    QString suggestion = FLastFolder.isEmpty() ? QString() : FLastFolder + "/";
    // Only the last suffix is dropped: "A.L3.nc" is suggested as "A.L3.tif", in the last folder
    // used if there is one.
    suggestion += QFileInfo(QString::fromStdString(model->FileName)).completeBaseName();
    QString filter = ExportKinds[0].Filter;
    suggestion += ExtensionOfFilter(filter);
    QString file = AskProductExportFile(suggestion, filter);
    if (file.isEmpty())
        return;
    // The filter matters only for a name without a suffix: "map" with the CSV kind becomes
    // "map.csv", while "map.tif" stays as typed, since the name decides the format.
    if (QFileInfo(file).suffix().isEmpty())
        file += ExtensionOfFilter(filter);
    ExportShownProduct(file);
}

// True means that the export has started, not that it succeeded; the outcome is shown by
// ProductExportFinished. False means nothing was started.
bool TFormQuorin::ExportShownProduct(const QString& fileName)
{
    // The work below captures its own copy of this pointer and of the selected cells, so it never
    // reads FDocument from the other thread.
    const TProductModelPtr model = FDocument.Model();
    if (!model || FProductExport)
        return false;
    const std::string output = fileName.toStdString();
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
    auto work = [model, output, format = *format, selected](TLoadFeedback& feedback) {
        // Before anything is written: the export must never take the place
        // of what it is made from.
        RefuseOverwriting(output, model->FileName);
        TAtomicFile file(output);
        WriteExport(*model, selected, format, file, &feedback);
        // Reached only when WriteExport returns; a failure or a cancel that throws leaves the
        // output uncommitted.
        file.Commit();
    };
    FProductExportFile = fileName;
    // The callback is queued to the GUI thread, so ProductExportFinished cannot run before this
    // method has returned and the dialog and timer set up below exist.
    FProductExport = std::make_unique<TBackgroundTask>(std::move(work), [this] {
        QMetaObject::invokeMethod(this, [this] { ProductExportFinished(); }, Qt::QueuedConnection);
    });
    FProductExportProgress = new QProgressDialog("Writing " + QFileInfo(fileName).fileName(), "Cancel", 0, 100, this);
    FProductExportProgress->setWindowTitle("Export");
    FProductExportProgress->setWindowModality(Qt::WindowModal);
    FProductExportProgress->setMinimumDuration(500);
    // Otherwise the dialog would close or reset itself at 100 percent, when the file may still
    // have to be committed; ProductExportFinished takes it down instead.
    FProductExportProgress->setAutoClose(false);
    FProductExportProgress->setAutoReset(false);
    connect(FProductExportProgress, &QProgressDialog::canceled, this, [this] { CancelProductExport(); });
    FProductExportTimer.start();
    UpdateProductExportAction();
    return true;
}

// Only asks the task to stop. FProductExport stays set, and a new export stays refused, until
// ProductExportFinished runs.
void TFormQuorin::CancelProductExport()
{
    if (FProductExport)
        FProductExport->Cancel();
}

void TFormQuorin::ProductExportFinished()
{
    if (!FProductExport)
        return;
    // Taking the task out of the member first lets UpdateProductExportAction enable the menu
    // again, while the local keeps its outcome readable until the end of this method.
    const std::unique_ptr<TBackgroundTask> task = std::move(FProductExport);
    FProductExportTimer.stop();
    if (FProductExportProgress) {
        FProductExportProgress->hide();
        FProductExportProgress->deleteLater();
        FProductExportProgress = nullptr;
    }
    UpdateProductExportAction();
    // Asked before the error, so a cancelled export ends with a status line and not a message box.
    if (task->WasCancelled()) {
        statusBar()->showMessage("Export cancelled: nothing was written to " + FProductExportFile, 5000);
        return;
    }
    if (!task->Error().empty()) {
        ShowMessageBox(QString::fromStdString(task->Error()), QString::fromStdString(task->Reason()));
        return;
    }
    statusBar()->showMessage("Exported " + FProductExportFile, 5000);
}

} // namespace quorin
