// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Job.h"
#include "LoadFeedback.h"
#include "MapTools.h"
#include "ProductDocument.h"
#include "ProductSequence.h"
#include "SequenceController.h"
#include "Session.h"
#include "WindowServices.h"
#include "WindowRegion.h"
#include "ViewPresets.h"
#include "ZelMapping.h"
#include "ZoomLevels.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QActionGroup;
class QDockWidget;
class QPlainTextEdit;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolBar;

namespace quorin {

class ComparisonOverlay;
class TColourScaleController;
class TComparisonController;
class TRegionController;
class TExportController;
class TOverlayController;
class TSequenceController;
class TSeriesController;
class LegendOverlay;
class NativeGraticuleOverlay;
class RasterView;
class RegionOverlay;
class RegionPanel;
class ScrollBox;
class SeriesPanel;
class TBackgroundLoad;
class TimeBar;
struct TBarColours;
struct THistogramAxis;
struct TLoadedProduct;

// The main window: the menu skeleton, the scrolling map and its legend,
// graticule and read-out, the status bar, the dock areas, file drops, the
// start-up timer and the window's geometry; loads on their own thread,
// which read a file opened alone and the place of a sequence waited for.
// The product shown and its colour scales are the session's (TSession),
// which tells every listener of a change in one order. Each other feature
// is a controller with its own actions, dock or dialog and jobs, built
// here and reaching the window through TWindowServices: the sequence (its
// time bar, play and read-ahead, asking the window's load for the place
// waited for through TSequenceLoads), the colour scale, the comparison,
// the region, the series, the exports and the overlays.
// The map's mouse goes to its tools (TMapTools), one active at a time. The
// members below that name a feature's parts point into its controller.
class TFormQuorin : public QMainWindow, private TLoadFeedback, private TWindowServices, private TSequenceLoads {
public:
    // `arguments` are the program's command-line arguments without the
    // program name: a product to open at start-up, or a folder or several
    // products to open as a sequence.
    explicit TFormQuorin(const QStringList& arguments, const std::string& boundaryFile = {});
    ~TFormQuorin() override;

    // Starts loading a product on its own thread, cancelling a load that is
    // still running; the view changes when it has been read.
    bool LoadProduct(const QString& fileName);
    // What an open, a drop or the command line names: one file loads as
    // above; a folder, or several files, open as a sequence, found on a
    // thread of its own.
    void OpenPaths(const QStringList& paths);
    bool Loading() const override;
    void CancelLoad();

    // Stepping through a sequence: the view keeps its projection, zoom,
    // centre and lines, and every product the first one's colour scale.
    void ShowSequenceAt(int index);
    void StepSequence(int delta);
    void SetPlaying(bool playing);
    bool Playing() const;
    // The places whose products are read or being read ahead, the one the
    // window is at among them: at most it and its two neighbours.
    std::vector<int> HeldPlaces() const;
    bool ReadingAhead() const;
    // The places whose products could not be read.
    std::vector<int> FailedPlaces() const;
    // What finding the sequence passed over or could not read, one line
    // each, and what failed while stepping.
    QStringList SequenceDetails() const;

    // Writes one frame a product of the sequence as --animate does, with
    // the view's projection, centre, graticule and lines, on a thread of
    // its own; false when nothing is open or an export runs.
    bool ExportAnimation(const QString& fileName);
    bool Exporting() const;
    void CancelExport();
    // File > Export...: writes the values of the product shown, of the
    // region drawn when there is one, as the name's extension says and
    // --export writes them; with `picture` (always for a .kmz), the picture
    // as the view draws it, as --export --rgb does. On a thread of its own;
    // false when nothing is shown, an export runs or it cannot start (the
    // message box says why).
    bool ExportShownProduct(const QString& fileName, bool picture = false);
    bool ExportingProduct() const;
    void CancelProductExport();

    // Message boxes go through here, so that tests can read them: the
    // message, and the reason behind it (may be empty).
    std::function<void(const QString& text, const QString& reason)> ShowMessageBox;
    std::function<void(const QString& title, const QString& text)> ShowAboutBox;
    std::function<void(const QString& title, const QString& text)> ShowKeysBox;
    // The file dialogs; an empty answer is a cancel.
    std::function<QString(const QString& folder)> AskOpenFile;
    std::function<QString(const QString& suggestion)> AskSaveFile;
    std::function<QString(const QString& folder)> AskOverlayFile;
    std::function<QString(const QString& folder)> AskCompareFile;
    std::function<QString(const QString& folder)> AskOpenFolder;
    std::function<QString(const QString& suggestion)> AskExportFile;
    // File > Export...'s dialog: `filter` holds the kind offered first and
    // comes back with the kind chosen.
    std::function<QString(const QString& suggestion, QString& filter)> AskProductExportFile;
    // How the window's comparisons start their threads (empty:
    // std::thread); tests hold them.
    TThreadStart StartJobThread;

    // The product shown and the sequence it belongs to.
    TSession& Session() override { return FSession; }
    TProductDocument& Document() { return FSession.Document(); }
    // The products the window steps through: a sequence of one while a
    // single file is open, empty before the first product; the place the
    // window is at (-1 before the first product).
    const TProductSequence& CurrentSequence() const { return FSession.Sequence(); }
    int CurrentSequenceIndex() const { return FSession.Place(); }
    // The product on screen as the person named it (a .bz2, not its twin);
    // "" with none.
    std::string ShownProductPath() const { return FSession.ShownProductPath(); }
    // How long the status bar shows a note of the product shown.
    static constexpr int NoteShownMs = 10000;
    QScrollArea* ScrollBoxDisplay = nullptr;
    RasterView* ImageDisplay = nullptr;
    LegendOverlay* LegendDisplay = nullptr;
    NativeGraticuleOverlay* GraticuleDisplay = nullptr;
    ComparisonOverlay* ComparisonDisplay = nullptr;
    QDockWidget* ComparisonPanel = nullptr;
    QPlainTextEdit* ComparisonFigures = nullptr;
    // In the status bar while a load runs: what is loading, the
    // decompression's percentage and bar, and the way to stop it.
    QLabel* LabelLoading = nullptr;
    QLabel* LabelDecompress = nullptr;
    QProgressBar* ProgressDecompress = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;
    QLabel* LabelProduct = nullptr;
    // The sequence's count, and the last problem met in it; its tooltip
    // lists them all.
    QLabel* LabelSequence = nullptr;
    TimeBar* TimeBarDisplay = nullptr;
    QToolBar* TimeBarHolder = nullptr;
    QMenu* File1 = nullptr;
    QMenu* MenuRecent = nullptr;
    QMenu* MenuOverlays = nullptr;
    QMenu* View1 = nullptr;
    QMenu* MenuProjection = nullptr;
    QMenu* Help1 = nullptr;
    QAction* MenuFileOpen = nullptr;
    QAction* MenuFileOpenFolder = nullptr;
    QAction* MenuFileSaveView = nullptr;
    QAction* MenuFileExportAnimation = nullptr;
    QAction* MenuFileExport = nullptr;
    QAction* MenuFileAddOverlay = nullptr;
    QAction* MenuFileCompare = nullptr;
    QAction* MenuFileEndComparison = nullptr;
    QAction* MenuViewSwipe = nullptr;
    QAction* MenuFileExit = nullptr;
    QAction* MenuViewFit = nullptr;
    QAction* MenuViewActual = nullptr;
    QAction* MenuViewZoomIn = nullptr;
    QAction* MenuViewZoomOut = nullptr;
    QAction* MenuViewGraticule = nullptr;
    QAction* MenuViewSeries = nullptr;
    QAction* MenuViewColourScale = nullptr;
    QAction* MenuHelpAbout = nullptr;
    QAction* ActionCancelLoad = nullptr; // Esc, without a menu entry
    QAction* MenuHelpKeys = nullptr;     // F1, without a menu entry
    // The time bar's keys, without menu entries; enabled only while a
    // sequence is open, so that otherwise the view scrolls with them.
    QAction* ActionStepBack = nullptr;
    QAction* ActionStepForward = nullptr;
    QAction* ActionFirst = nullptr;
    QAction* ActionLast = nullptr;
    QAction* ActionPlay = nullptr;
    QLabel* HintEmptyView = nullptr;
    QActionGroup* ProjectionGroup = nullptr;
    // The value at one cell over the sequence; made on first use.
    SeriesPanel* SeriesDisplay = nullptr;
    // A region of the map: its outline over the map, its figures and
    // histogram in a panel; the polygon tool (P) and Clear Region, window
    // actions without menu entries (the panel has a button for the latter).
    RegionOverlay* RegionOutline = nullptr;
    RegionPanel* RegionDisplay = nullptr;
    QAction* ActionRegionPolygon = nullptr;
    QAction* ActionClearRegion = nullptr;
    QTimer TimerStartup;

    static constexpr int StartupDelayMs = 300;
    static constexpr int RecentCount = 8;

    // The view.
    TViewPreset Preset() const { return FSpec.Preset; }
    void SetPreset(TViewPreset preset);
    const TViewSpec& ViewSpec() const override { return FSpec; }
    TZoom Zoom() const override { return FZoom; }
    void SetZoom(TZoom zoom, std::optional<QPoint> about = {});
    void FitToWindow();
    // The mapping of the whole reprojected view (no offsets for the
    // visible part); kind 0 in the native view.
    const TMapping& ViewMapping() const override { return FViewMapping; }
    // Turns a globe-like view so that the point at `widget` comes to the
    // centre.
    void CentreOn(QPoint widget);
    // Writes what the view shows now as a PNG, whole or not at all; false
    // when the view shows nothing, EFileNotWritten with its reason when the
    // file cannot be written or is the product shown.
    bool SaveView(const QString& fileName);
    QStringList RecentFiles() const { return FRecent; }
    // Draws the lines of a line file over the product; a file without lines
    // gives its message and reason, and the view stays as it was.
    bool AddOverlay(const QString& fileName);
    void RemoveOverlay(int index);
    // Shows the product in a colour scale of the person's own (empty: the
    // product's own) and keeps it for the product's variable, which opens
    // in it from then on. False, with the reason told, when it cannot show
    // this product.
    bool SetColourScale(const TScaleChoice& choice);
    // View > Colour Scale...: the dialog, then SetColourScale.
    void AskColourScale();
    // Sets the product shown against `other` (read with the same variable):
    // read and compared on a thread of its own, then the swipe over the map
    // and the figures in a panel. False when no product is shown.
    bool CompareWith(const QString& other);
    bool Comparing() const;
    bool ComparisonRunning() const;
    void EndComparison();
    // The swipe or the change view (S).
    void SwitchComparisonView();
    bool ShowingChange() const;
    // The region drawn on the map (a Shift+drag, a polygon), or null; its
    // selection is of the product shown once worked out.
    const TWindowRegion* CurrentRegion() const;
    void ClearRegion();
    bool DrawingPolygon() const;
    static const char* ProductFileFilters();
    static QString AboutText();
    // Every key of the window: those of the actions, under their menus, and
    // the view's own keys and mouse, as an HTML table.
    QString KeysText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // QuorinForm.cpp: the window's parts and its actions.
    void CreateActions();
    void CreateMenus();
    void CreateDisplay();
    void CreateStatusBar();
    void UpdateActions();
    // Rebuilt when the list changes, not with every other action's state.
    void UpdateRecentMenu();
    // What the window itself does once the session shows another product.
    void ProductShown();
    void SayComparisonEnds();
    void OpenFile();
    void SaveViewAs();
    void TimerStartupTimer();
    void DropFiles(const QStringList& files);

    // FormView.cpp: zoom, panning, the reprojected view and the read-out.
    void ScrollBoxDisplayResize();
    bool ScrollKey(int key);
    void Drag(QPoint delta);
    void ZoomWheel(int steps, QPoint widget);
    void ShowView();
    QSize ProjectedSize() const override;
    void SetUpViewMapping();
    void RenderPart(const QRect& part, TBitmap& picture);
    // The mapping that draws `part` (screen pixels) of the reprojected view.
    TMapping PartMapping(const QRect& part) const override;
    void ImageDisplayMouseMove(QPoint widget);
    void ImageDisplayMouseLeave();
    void UpdateReadout();
    void ClearReadout();
    QPoint ScrollPosition() const override;
    void ScrollTo(QPoint position) override;
    ScrollBox& Box() const;
    void KeepPlaceOnNewGrid(QSize before, QSize after);
    void ShowDefaultPart(bool largeGrid);
    void CreateLegend();
    void UpdateLegend();
    void UpdateNativeGraticule();

    // FormLoading.cpp: loads on their own thread and what they tell.
    void CreateLoadIndicator();
    void CreateCancelKey();
    // `place`: the place of the sequence read, -1 for a file opened alone.
    void StartLoad(const QString& fileName, int place);
    void LoadFinished(unsigned id);
    // Reprojected views fill in from the rows read so far, redrawn at a
    // modest rate rather than for every band.
    void ShowPartialModel(TProductModelPtr partial);
    void DrawPartialModel();
    void EndPartialModel();
    void ShowBusy(bool busy) override;
    void ShowProgress(int percent);
    // The rows of the product painted so far, shown while the load runs.
    void ShowRowsReady(std::shared_ptr<const TBitmap> raster, std::int32_t rows);
    void AddRecent(const QString& fileName);
    void BeginWait() override;
    void EndWait() override;
    void ShowDecompressing(bool visible) override;
    void ShowMessage(const std::string& text) override;
    void ShowProblem(const std::string& text, const std::string& reason) override;
    void ShowNotes(const std::vector<std::string>& notes) override;
    // What the window's load does for the sequence (TSequenceLoads).
    void StartPlaceLoad(const QString& path, int place) override { StartLoad(path, place); }
    bool Reading() const override { return FLoad != nullptr; }
    int PlaceReading() const override { return FLoad ? FLoadPlace : -1; }
    void DropPlaceRead() override;
    void ShowLoadingText(const QString& text, const QString& tooltip) override;
    bool TakeMaximise() override { return std::exchange(FMaximiseAfterLoad, false); }
    void SetLastFolder(const QString& folder) override { FLastFolder = folder; }

    // FormHelp.cpp: the empty view's hint and the keys on F1.
    void CreateHelp();
    void UpdateEmptyHint();

    // What the window lends its controllers (TWindowServices).
    QMainWindow* Window() override { return this; }
    QScrollArea* MapArea() override { return ScrollBoxDisplay; }
    RasterView* Map() override { return ImageDisplay; }
    TMapTools& Tools() override { return FTools; }
    bool Busy() const override { return Loading(); }
    QString LastFolder() const override { return FLastFolder; }
    void Message(const QString& text, const QString& reason) override { ShowMessageBox(text, reason); }
    const TThreadStart& JobThreads() const override { return StartJobThread; }
    void MapChanged() override;
    std::optional<QPoint> Pointer() const override { return FPointer; }

    // FormSettings.cpp: what is kept from one run to the next.
    void ReadSettings();
    void SetFirstGeometry();
    void WriteSettings() const;

    TSession FSession;
    QStringList FArguments;
    bool FShownOnce = false;

    std::unique_ptr<TBackgroundLoad> FLoad;
    unsigned FLoadId = 0;
    // The place of the sequence FLoad reads; -1 for a file opened alone.
    int FLoadPlace = -1;
    // Cancelled loads whose threads have not ended yet.
    std::vector<std::pair<unsigned, std::unique_ptr<TBackgroundLoad>>> FRetired;
    bool FMaximiseAfterLoad = false;
    TProductModelPtr FPartialPending;
    QTimer FPartialTimer;

    TViewSpec FSpec;
    TZoom FZoom;
    QSize FProjectedBase; // the view's size at Fit to Window
    TMapping FViewMapping;
    std::optional<QPoint> FPointer; // over the view, in the scroll area's viewport
    bool FShowsPlace = false; // the native view has shown a product or its rows
    QString FLastFolder;
    QStringList FRecent;

    // Before the features, which add their tools to them.
    TPanTool FPanTool{[this](QPoint delta) { Drag(delta); }};
    TMapTools FTools{FPanTool};
    std::unique_ptr<TSequenceController> FSequence;
    std::unique_ptr<TSeriesController> FSeries;
    std::unique_ptr<TRegionController> FRegion;
    std::unique_ptr<TExportController> FExport;
    std::unique_ptr<TOverlayController> FOverlays;

    std::unique_ptr<TColourScaleController> FColourScale;
    std::unique_ptr<TComparisonController> FComparison;
};

} // namespace quorin
