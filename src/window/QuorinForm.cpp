// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuorinForm.h"

#include "BackgroundLoad.h"
#include "ColourScaleController.h"
#include "ComparisonController.h"
#include "ComparisonOverlay.h"
#include "NativeGraticuleOverlay.h"
#include "ExportController.h"
#include "OverlayController.h"
#include "RegionController.h"
#include "SequenceController.h"
#include "SeriesController.h"
#include "TimeBar.h"
#include "ExceptionReport.h"
#include "ProductError.h"
#include "ProductSummary.h"
#include "QuorinVersion.h"
#include "RasterView.h"
#include "RecentFiles.h"
#include "RegionPanel.h"
#include "ScrollBox.h"
#include "Utils.h"
#include "ZelCartography.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>


namespace quorin {

namespace {
// Builds the main window, joins its controllers to it and takes in what the person opens. The
// constructor sets the dialogs and the session's listener, then makes actions, menus, map and
// status bar in that order, as the later steps use what the earlier ones made. A single file from
// the menu, the recent list, a drop or the command line ends in LoadProduct; a folder or several
// arguments go to the sequence controller. Once another product is in place, the session calls
// back into ProductShown, which renews title, summary, hint and view. Many public methods only
// pass the call on to the controller that owns the feature.
constexpr const char* InitialConcentrationText = " Concentration values";
constexpr const char* ProductFilters = "Ocean colour products (*.nc *.bz2 *.BZ2 *.hdf4 *L3m*);;All files (*)";

// Gives an empty list for null data or data without URLs, and skips URLs that are not local files:
// a drag of one file and one web address counts as one file.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}
} // namespace

TFormQuorin::TFormQuorin(const QStringList& arguments, const std::string& boundaryFile)
    : FSession(boundaryFile), FArguments(arguments)
{
    // The box runs an event loop of its own until it is answered, so timers and queued calls are
    // still delivered while the caller waits here.
    ShowMessageBox = [this](const QString& text, const QString& reason) {
        QMessageBox box(QMessageBox::Warning, TProductDocument::BaseCaption, text, QMessageBox::Ok, this);
        box.setInformativeText(reason);
        box.exec();
    };
    ShowAboutBox = [this](const QString& title, const QString& text) { QMessageBox::about(this, title, text); };
    ShowKeysBox = [this](const QString& title, const QString& text) { QMessageBox::information(this, title, text); };
    AskOpenFile = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, "Open Product", folder, ProductFilters);
    };
    AskSaveFile = [this](const QString& suggestion) {
        return QFileDialog::getSaveFileName(this, "Save View As", suggestion, "PNG pictures (*.png)");
    };
    setWindowTitle(TProductDocument::BaseCaption);
    FSession.ReportProblem = [this](const std::string& text, const std::string& reason) { ShowProblem(text, reason); };
    // The window's own listener goes first: once the view shows the new
    // product, the features' listeners find it in place.
    FSession.Listen({.Leaving = [this] { SayComparisonEnds(); },
                     .Shown = [this] { ProductShown(); },
                     .ScaleChanged = [this] {
                         UpdateLegend();
                         ImageDisplay->Invalidate();
                         UpdateReadout();
                     }});
    // The order matters: CreateMenus adds the actions made here, and CreateDisplay uses
    // FComparison, FRegion and FSeries, which are made here too.
    CreateActions();
    CreateMenus();
    CreateDisplay();
    CreateStatusBar();
    // The three pointers below are plain copies taken once, so the sequence has to build its
    // display before they are fetched.
    FSequence->CreateDisplay();
    LabelSequence = FSequence->Label();
    TimeBarDisplay = FSequence->Bar();
    TimeBarHolder = FSequence->BarHolder();
    CreateHelp();
    setAcceptDrops(true);
    ReadSettings();
    UpdateRecentMenu();
    ShowView();
    UpdateActions();
    UpdateEmptyHint();

    // Only set up here: the first showEvent starts it, so the arguments are opened 300 ms after
    // the window is shown and not during construction.
    TimerStartup.setSingleShot(true);
    TimerStartup.setInterval(StartupDelayMs);
    connect(&TimerStartup, &QTimer::timeout, this, [this] { TimerStartupTimer(); });
}

const char* TFormQuorin::ProductFileFilters() { return ProductFilters; }

// The map is a child widget, deleted by the base class's destructor after this class's members,
// FTools among them, are gone; its pointer to the tools is therefore cleared first. The
// controllers and loads are reset by hand because waiting for the members' own destruction would
// end them in another order.
TFormQuorin::~TFormQuorin()
{
    // Their threads end before the window they report to.
    ImageDisplay->Tools = nullptr;
    FRegion.reset();
    FComparison.reset();
    FLoad.reset();
    FRetired.clear();
    FSequence.reset();
    FExport.reset();
}

// Makes the window's own actions and the controllers that supply the rest. The controllers are
// made before there is a map, so they are given only the window here and build their displays
// later. An action's shortcut works only once the action belongs to a widget, which CreateMenus
// sees to for those in the menus.
void TFormQuorin::CreateActions()
{
    MenuFileOpen = new QAction("&Open...", this);
    MenuFileOpen->setShortcut(QKeySequence::Open);
    connect(MenuFileOpen, &QAction::triggered, this, [this] { OpenFile(); });

    MenuFileSaveView = new QAction("&Save View As...", this);
    MenuFileSaveView->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(MenuFileSaveView, &QAction::triggered, this, [this] { SaveViewAs(); });

    MenuFileExit = new QAction("E&xit", this);
    MenuFileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Leaves by way of close, so that closeEvent runs and the settings are written as they are
    // when the window's own close button is used.
    connect(MenuFileExit, &QAction::triggered, this, &QWidget::close);

    // TWindowServices is a private base, so only code inside this class may convert to it. The
    // cast has to be written here because std::make_unique would attempt the conversion from
    // outside, where it does not compile.
    FOverlays = std::make_unique<TOverlayController>(static_cast<TWindowServices&>(*this));
    AskOverlayFile = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, "Add Overlay", folder, TOverlayController::FileFilters());
    };
    // The controller gets a lambda that calls the window's member, not a copy of the member, so an
    // AskOverlayFile replaced later, as a test does, takes effect. The other dialogs are handed on
    // in the same way.
    FOverlays->AskFile = [this](const QString& folder) { return AskOverlayFile(folder); };
    MenuFileAddOverlay = FOverlays->AddAction();
    MenuOverlays = FOverlays->RemoveMenu();
    FColourScale = std::make_unique<TColourScaleController>(this, FSession);
    MenuViewColourScale = FColourScale->Action();
    AskCompareFile = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, "Compare With", folder, ProductFileFilters());
    };
    FComparison = std::make_unique<TComparisonController>(static_cast<TWindowServices&>(*this));
    FComparison->AskFile = [this](const QString& folder) { return AskCompareFile(folder); };
    MenuFileCompare = FComparison->CompareAction();
    MenuFileEndComparison = FComparison->EndAction();
    MenuViewSwipe = FComparison->SwipeAction();
    FSequence = std::make_unique<TSequenceController>(static_cast<TWindowServices&>(*this),
                                                      static_cast<TSequenceLoads&>(*this));
    AskOpenFolder = [this](const QString& folder) {
        return QFileDialog::getExistingDirectory(this, "Open Folder", folder);
    };
    FSequence->AskFolder = [this](const QString& folder) { return AskOpenFolder(folder); };
    MenuFileOpenFolder = FSequence->OpenFolderAction();
    ActionStepBack = FSequence->StepBackAction();
    ActionStepForward = FSequence->StepForwardAction();
    ActionFirst = FSequence->FirstAction();
    ActionLast = FSequence->LastAction();
    ActionPlay = FSequence->PlayAction();

    MenuViewFit = new QAction("&Fit to Window", this);
    MenuViewFit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(MenuViewFit, &QAction::triggered, this, [this] { FitToWindow(); });

    MenuViewActual = new QAction("&Actual Pixels", this);
    MenuViewActual->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    connect(MenuViewActual, &QAction::triggered, this, [this] { SetZoom({1, 1}); });

    MenuViewZoomIn = new QAction("Zoom &In", this);
    MenuViewZoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(MenuViewZoomIn, &QAction::triggered, this, [this] { SetZoom(ZoomedIn(FZoom)); });

    MenuViewZoomOut = new QAction("Zoom &Out", this);
    MenuViewZoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(MenuViewZoomOut, &QAction::triggered, this, [this] { SetZoom(ZoomedOut(FZoom)); });

    MenuViewGraticule = new QAction("&Graticule", this);
    MenuViewGraticule->setShortcut(QKeySequence(Qt::Key_G));
    MenuViewGraticule->setCheckable(true);
    // Unlike triggered, toggled also fires when UpdateActions sets the check mark from the
    // document, but only if the mark really changes, so setting it to the value it already has
    // does not come back here.
    connect(MenuViewGraticule, &QAction::toggled, this, [this](bool on) {
        FSession.SetGraticule(on);
        UpdateNativeGraticule();
        ImageDisplay->Invalidate();
        UpdateReadout();
    });

    ProjectionGroup = new QActionGroup(this);
    for (const TPresetInfo& info : ViewPresets()) {
        QAction* action = ProjectionGroup->addAction(info.Title);
        action->setCheckable(true);
        action->setData(int(info.Preset));
        // Connected to triggered, which setChecked does not emit, so UpdateActions can move the
        // check mark without calling SetPreset again. The preset is captured by value, as info
        // lasts only for one turn of the loop.
        connect(action, &QAction::triggered, this, [this, preset = info.Preset] { SetPreset(preset); });
    }

    FSeries = std::make_unique<TSeriesController>(static_cast<TWindowServices&>(*this));
    // SeriesDisplay stays null until the controller makes its panel, so code that uses it has to
    // allow for null. The other panels are fetched in CreateDisplay.
    FSeries->OnPanelMade = [this](SeriesPanel* panel) { SeriesDisplay = panel; };
    MenuViewSeries = FSeries->Action();
    // Has to be made before the export controller, whose constructor takes a reference to it.
    FRegion = std::make_unique<TRegionController>(static_cast<TWindowServices&>(*this));
    ActionRegionPolygon = FRegion->PolygonAction();
    ActionClearRegion = FRegion->ClearAction();
    // File > Export... writes the region drawn.
    FExport = std::make_unique<TExportController>(static_cast<TWindowServices&>(*this), *FRegion);
    FExport->AskAnimationFile = [this](const QString& suggestion) { return AskExportFile(suggestion); };
    FExport->AskProductFile = [this](const QString& suggestion, QString& filter) {
        return AskProductExportFile(suggestion, filter);
    };
    // TimeBarDisplay is still null at this point; the constructor sets it after the sequence's
    // display is made. The lambda reads the member when it is called, so it finds the bar and its
    // current rate.
    FExport->FramesPerSecond = [this] { return TimeBarDisplay->Rate(); };
    FExport->OnLeftOut = [this](const QStringList& left, const QString& text) { FSequence->AddDetails(left, text); };
    AskExportFile = [this](const QString& suggestion) {
        return QFileDialog::getSaveFileName(this, "Export Animation", suggestion, TExportController::AnimationFilters());
    };
    AskProductExportFile = [this](const QString& suggestion, QString& filter) {
        return QFileDialog::getSaveFileName(this, "Export", suggestion, TExportController::ProductFilters(), &filter);
    };
    MenuFileExportAnimation = FExport->AnimationAction();
    MenuFileExport = FExport->ProductAction();

    MenuHelpAbout = new QAction("&About Quorin", this);
    connect(MenuHelpAbout, &QAction::triggered, this, [this] { ShowAboutBox("About Quorin", AboutText()); });

    CreateCancelKey();
}

void TFormQuorin::CreateMenus()
{
    File1 = menuBar()->addMenu("&File");
    File1->addAction(MenuFileOpen);
    File1->addAction(MenuFileOpenFolder);
    MenuRecent = File1->addMenu("Open &Recent");
    File1->addAction(MenuFileSaveView);
    File1->addAction(MenuFileExport);
    File1->addAction(MenuFileExportAnimation);
    File1->addSeparator();
    File1->addAction(MenuFileCompare);
    File1->addAction(MenuFileEndComparison);
    File1->addSeparator();
    File1->addAction(MenuFileAddOverlay);
    File1->addMenu(MenuOverlays);
    File1->addSeparator();
    File1->addAction(MenuFileExit);

    View1 = menuBar()->addMenu("&View");
    View1->addAction(MenuViewFit);
    View1->addAction(MenuViewActual);
    View1->addAction(MenuViewZoomIn);
    View1->addAction(MenuViewZoomOut);
    View1->addSeparator();
    View1->addAction(MenuViewGraticule);
    View1->addAction(MenuViewColourScale);
    View1->addAction(MenuViewSwipe);
    MenuProjection = View1->addMenu("&Projection");
    MenuProjection->addActions(ProjectionGroup->actions());
    View1->addSeparator();
    View1->addAction(MenuViewSeries);
    View1->addAction(ActionRegionPolygon);
    View1->addAction(ActionClearRegion);

    Help1 = menuBar()->addMenu("&Help");
    Help1->addAction(MenuHelpAbout);
}

void TFormQuorin::CreateDisplay()
{
    auto* scrollBox = new ScrollBox(this);
    scrollBox->OnResize = [this] { ScrollBoxDisplayResize(); };
    scrollBox->OnKey = [this](int key) { return ScrollKey(key); };
    ScrollBoxDisplay = scrollBox;
    // The map keeps the size it is given instead of being stretched to the viewport. With the
    // top-left alignment below, a point in the viewport and the same point in the map differ only
    // by the scroll position.
    ScrollBoxDisplay->setWidgetResizable(false);
    ScrollBoxDisplay->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImageDisplay = new RasterView(FSession.Document().Raster());
    // The map's mouse goes to its tools; the pointer's moves feed the
    // read-out first, then the last cell the series keeps.
    ImageDisplay->Tools = &FTools;
    FTools.OnPointer = [this](QPoint p) {
        ImageDisplayMouseMove(p);
        FSeries->MovePointer(p);
    };
    FTools.OnLeave = [this] { ImageDisplayMouseLeave(); };
    FTools.OnDoubleClick = [this](QPoint p) { CentreOn(p); };
    ImageDisplay->OnZoomWheel = [this](int steps, QPoint p) { ZoomWheel(steps, p); };
    ImageDisplay->OnImageResized = [this](QSize before, QSize after) { KeepPlaceOnNewGrid(before, after); };
    // The scroll area takes ownership of the map here and deletes it with itself, so the window
    // must not delete ImageDisplay.
    ScrollBoxDisplay->setWidget(ImageDisplay);
    setCentralWidget(ScrollBoxDisplay);
    // Scrolling moves the map under a pointer that stands still, so another cell comes under it
    // without any mouse move to renew the read-out.
    for (QScrollBar* bar : {ScrollBoxDisplay->horizontalScrollBar(), ScrollBoxDisplay->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { UpdateReadout(); });
    // Comes before the features' displays: the stacking below needs GraticuleDisplay, and the
    // region's display is given LegendDisplay.
    CreateLegend();
    FComparison->CreateDisplay();
    ComparisonDisplay = FComparison->Overlay();
    // The comparison lies over the map only: the native graticule, the
    // region's outline and the legend stay over both sides of the swipe.
    ComparisonDisplay->stackUnder(GraticuleDisplay);
    ComparisonPanel = FComparison->Panel();
    ComparisonFigures = FComparison->Figures();
    FRegion->CreateDisplay(LegendDisplay);
    RegionOutline = FRegion->Outline();
    RegionDisplay = FRegion->Panel();
}

void TFormQuorin::CreateStatusBar()
{
    StatusPanel0 = new QLabel;
    StatusPanel0->setAlignment(Qt::AlignCenter);
    // A sample with a two-digit latitude and a three-digit longitude, both negative, sets the
    // fixed width, so the labels beside it do not shift as the pointer moves.
    const QString widest = QString::fromStdString("    " + LatLonText(-89, -179, 2));
    StatusPanel0->setFixedWidth(statusBar()->fontMetrics().horizontalAdvance(widest));
    StatusPanel1 = new QLabel(InitialConcentrationText);
    StatusPanel1->setMinimumWidth(statusBar()->fontMetrics().horizontalAdvance("  Chlorophyll concentration 0.010 mg/cu.m  "));
    StatusPanel2 = new QLabel;
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1);
    // The stretch of 1 gives this label the width the first two leave over; they were added with
    // none.
    statusBar()->addWidget(StatusPanel2, 1);
    CreateLoadIndicator();
    // The product's variable and period: the title names only its file.
    LabelProduct = new QLabel;
    statusBar()->addPermanentWidget(LabelProduct);
    // A damaged boundary file is passed over with a warning: shown here until
    // the pointer's read-out takes the place.
    QString warning = QString::fromStdString(FSession.Document().CartogList().Warning());
    // The status bar shows a single line, so line breaks in the warning become spaces.
    StatusPanel2->setText(warning.replace('\n', ' '));
}

// Every action's state, from the one place that knows the view.
void TFormQuorin::UpdateActions()
{
    const bool projected = ImageDisplay->Projected();
    // A reprojected view can be saved even with no product open, while the native view needs a
    // model.
    MenuFileSaveView->setEnabled(FSession.Document().Model() != nullptr || projected);
    MenuViewZoomIn->setEnabled(CanZoomIn(FZoom));
    MenuViewZoomOut->setEnabled(CanZoomOut(FZoom));
    // Actual Pixels is offered in the native view only, and not when the zoom is there already.
    MenuViewActual->setEnabled(!projected && !FZoom.IsActualPixels());
    MenuViewGraticule->setChecked(FSession.Document().Graticule());
    for (QAction* action : ProjectionGroup->actions())
        action->setChecked(action->data().toInt() == int(FSpec.Preset));
}

// Called from the session's Shown notice. It relies on the document holding a model by then, since
// the summary dereferences it.
void TFormQuorin::ProductShown()
{
    setWindowTitle(QString::fromStdString(FSession.Document().Caption()));
    LabelProduct->setText(QString::fromStdString(ProductSummaryText(*FSession.Document().Model())));
    UpdateEmptyHint();
    ShowView();
}

// A comparison is with the product leaving, and ends with it: the status
// bar says so, since the swipe or the figures vanish without a word from
// the person.
void TFormQuorin::SayComparisonEnds()
{
    // The session calls this for every product that leaves, so it stays silent unless a comparison
    // is shown or still being worked out.
    if (!FComparison->Comparing() && !FComparison->Running())
        return;
    const QString other = QFileInfo(FComparison->OtherFile()).fileName();
    // A temporary message covers the labels added with addWidget, the read-out among them, until
    // its time is up: 10000 ms, or ten seconds. The permanent widgets stay in sight.
    statusBar()->showMessage("The comparison with " + other + " ended: another product is shown.", NoteShownMs);
}

// A comparison came, went or switched between swipe and change.
void TFormQuorin::MapChanged()
{
    UpdateLegend();
    UpdateActions();
}

// The region belongs to the controller, so the pointer is for reading and not for keeping. The
// controllers used by this and the following methods are made in CreateActions and last until the
// destructor, which is why none is tested for null.
const TWindowRegion* TFormQuorin::CurrentRegion() const { return FRegion->Current(); }

void TFormQuorin::ClearRegion() { FRegion->Clear(); }

bool TFormQuorin::DrawingPolygon() const { return FRegion->DrawingPolygon(); }

bool TFormQuorin::ExportAnimation(const QString& fileName) { return FExport->ExportAnimation(fileName); }

bool TFormQuorin::Exporting() const { return FExport->Exporting(); }

void TFormQuorin::CancelExport() { FExport->CancelAnimation(); }

bool TFormQuorin::ExportShownProduct(const QString& fileName, bool picture)
{
    return FExport->ExportShownProduct(fileName, picture);
}

bool TFormQuorin::ExportingProduct() const { return FExport->ExportingProduct(); }

void TFormQuorin::CancelProductExport() { FExport->CancelProduct(); }

void TFormQuorin::OpenPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // A single path goes to the sequence only if it is an existing folder. A missing path is no
    // folder, so it goes to LoadProduct and fails there like any other open; two files go to the
    // sequence below.
    if (paths.size() == 1 && !QFileInfo(paths.first()).isDir()) {
        LoadProduct(paths.first());
        return;
    }
    FSequence->Open(paths);
}

void TFormQuorin::ShowSequenceAt(int index) { FSequence->ShowAt(index); }

void TFormQuorin::StepSequence(int delta) { FSequence->Step(delta); }

void TFormQuorin::SetPlaying(bool playing) { FSequence->SetPlaying(playing); }

bool TFormQuorin::Playing() const { return FSequence->Playing(); }

std::vector<int> TFormQuorin::HeldPlaces() const { return FSequence->HeldPlaces(); }

bool TFormQuorin::ReadingAhead() const { return FSequence->ReadingAhead(); }

std::vector<int> TFormQuorin::FailedPlaces() const { return FSequence->FailedPlaces(); }

QStringList TFormQuorin::SequenceDetails() const { return FSequence->Details(); }

bool TFormQuorin::AddOverlay(const QString& fileName) { return FOverlays->Add(fileName); }

void TFormQuorin::RemoveOverlay(int index) { FOverlays->Remove(index); }

bool TFormQuorin::CompareWith(const QString& other) { return FComparison->CompareWith(other); }

bool TFormQuorin::Comparing() const { return FComparison->Comparing(); }

bool TFormQuorin::ComparisonRunning() const { return FComparison->Running(); }

void TFormQuorin::EndComparison() { FComparison->End(); }

void TFormQuorin::SwitchComparisonView() { FComparison->SwitchView(); }

bool TFormQuorin::ShowingChange() const { return FComparison->ShowingChange(); }

bool TFormQuorin::SetColourScale(const TScaleChoice& choice) { return FColourScale->SetColourScale(choice); }

void TFormQuorin::AskColourScale() { FColourScale->Ask(); }

void TFormQuorin::UpdateRecentMenu()
{
    // Clearing deletes the old entries along with their connections, so each rebuild starts from
    // nothing and no file is opened twice by one click.
    MenuRecent->clear();
    for (qsizetype index = 0; index < FRecent.size(); ++index) {
        const QString& file = FRecent[index];
        QAction* action = MenuRecent->addAction(RecentMenuText(FRecent, index));
        action->setData(file);
        action->setToolTip(file);
        // The capture copies the string although file is a reference into FRecent, so the entry
        // still opens the file it names after the list has been reordered or shortened.
        connect(action, &QAction::triggered, this, [this, file] { LoadProduct(file); });
    }
    MenuRecent->setEnabled(!FRecent.isEmpty());
}

void TFormQuorin::OpenFile()
{
    const QString file = AskOpenFile(FLastFolder);
    if (file.isEmpty())
        return;
    // Remembered before the load is started, so the next dialog opens in this folder even if the
    // product turns out to be unreadable.
    FLastFolder = QFileInfo(file).absolutePath();
    LoadProduct(file);
}

void TFormQuorin::SaveViewAs()
{
    QString suggestion = FLastFolder.isEmpty() ? QString() : FLastFolder + "/";
    // Only the last suffix is dropped: with the folder /data and the product A2004.L3m.nc, the
    // suggestion becomes /data/A2004.L3m.png. Without a product only the folder and the suffix are
    // suggested.
    if (const auto& model = FSession.Document().Model())
        suggestion += QFileInfo(QString::fromStdString(model->FileName)).completeBaseName();
    suggestion += ".png";
    QString file = AskSaveFile(suggestion);
    if (file.isEmpty())
        return;
    // A name typed without a suffix gets one, view becoming view.png; a name that has a suffix is
    // kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += ".png";
    try {
        // Failure comes in two ways: false gives the plain message without a reason, and an
        // exception carries its own text and reason to ShowProblem.
        if (!SaveView(file))
            ShowMessageBox("Cannot write " + file, {});
    } catch (const std::exception& error) {
        ShowProblem(error.what(), ReasonOf(error));
    }
}

QString TFormQuorin::AboutText()
{
    return QString("<h3>Quorin %1</h3>"
                   "<p>A viewer for Level-3 mapped ocean-colour products.</p>"
                   "<p>Quorin is free software under the GNU General Public License (GPL), version 3 or "
                   "later; it comes with no warranty.</p>"
                   "<p>Coasts and national borders: GSHHG, the Global Self-consistent, Hierarchical, "
                   "High-resolution Geography Database (version 2.3.7, low resolution), distributed under the "
                   "GNU Lesser General Public License (LGPL), version 3 or later.</p>")
        .arg(QuorinVersion);
}

void TFormQuorin::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again, for instance after being minimised.
    // The flag keeps the focus change and the start-up timer to the first, so the arguments are
    // not opened a second time.
    if (!FShownOnce) {
        FShownOnce = true;
        ImageDisplay->setFocus();
        TimerStartup.start();
    }
}

void TFormQuorin::closeEvent(QCloseEvent* event)
{
    // Written before the base class handles the event, while the window is still shown as the
    // person left it.
    WriteSettings();
    QMainWindow::closeEvent(event);
}

void TFormQuorin::TimerStartupTimer()
{
    TimerStartup.stop();
    // Without arguments FMaximiseAfterLoad stays false, so a product opened by hand later does not
    // maximise the window.
    if (FArguments.isEmpty())
        return;
    // Maximised once the product is shown. A path that is missing fails as
    // any open does, with its message and reason, and the window keeps its
    // size. A folder, or several files, open as a sequence.
    FMaximiseAfterLoad = true;
    // The flag is set before this call so that it is in place however soon the opening gets to it.
    // TakeMaximise clears it as it reads it, so it serves one time only.
    OpenPaths(FArguments);
}

void TFormQuorin::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag without a local file is not accepted, and no drop follows from it. Several files are
    // accepted here; DropFiles decides what becomes of them.
    if (!LocalFiles(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void TFormQuorin::dropEvent(QDropEvent* event)
{
    // The action is set to copy before the event is accepted because the source is told which
    // action was taken, and after a move it might delete its files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    DropFiles(LocalFiles(event->mimeData()));
}

// A single path takes the same way as a command-line argument, so a folder opens as a sequence and
// a file as a product. An empty list or several paths do nothing, and no message is shown.
void TFormQuorin::DropFiles(const QStringList& files)
{
    // Several files dropped at once are more likely a slip of the hand
    // than a sequence; a folder is one.
    if (files.size() == 1)
        OpenPaths(files);
}

} // namespace quorin
