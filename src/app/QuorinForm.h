#pragma once
#include "LoadFeedback.h"
#include "ProductViewer.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;

namespace quorin {

class RasterView;

// The main window: it wires the menu, the scrolling image, the status bar,
// the start-up timer and file drops to the viewer below it.
class TFormQuorin : public QMainWindow, private TLoadFeedback {
public:
    // `arguments` are the program's command-line arguments without the
    // program name; the first names a product to open at start-up.
    explicit TFormQuorin(const QStringList& arguments, const std::string& boundaryFile = {});
    ~TFormQuorin() override;

    bool LoadProduct(const QString& fileName);

    // Message boxes go through here, so that tests can read them.
    std::function<void(const QString&)> ShowMessageBox;

    TProductViewer& Viewer() { return FViewer; }
    QScrollArea* ScrollBoxDisplay = nullptr;
    RasterView* ImageDisplay = nullptr;
    QLabel* LabelDecompress = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* MenuFileExit = nullptr;
    QTimer TimerStartup;

    static constexpr int StartupDelayMs = 300;

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenu();
    void CreateDisplay();
    void CreateStatusBar();
    void TimerStartupTimer();
    void DropFiles(const QStringList& files);
    void ScrollBoxDisplayResize();
    void ImageDisplayMouseMove(int x, int y);
    void ImageDisplayMouseLeave();

    // What a load tells the person.
    void BeginWait() override;
    void EndWait() override;
    void ShowDecompressing(bool visible) override;
    void ShowMessage(const std::string& text) override;

    TProductViewer FViewer;
    QStringList FArguments;
    bool FShownOnce = false;
};

} // namespace quorin
