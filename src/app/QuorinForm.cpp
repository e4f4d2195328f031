/*
 * Builds the main window and passes user input to the viewer, whose raster the image widget paints
 * directly. Start-up and file drops both go through LoadProduct, which hands the window itself to
 * the viewer as feedback target, so the load drives the wait cursor, the label and the message
 * boxes. Once a load ends, the image size and the caption are taken from the viewer again. Mouse
 * moves over the image ask the viewer for texts and put them in the status bar.
 */
#include "QuorinForm.h"

#include "ExceptionReport.h"
#include "RasterView.h"
#include "ScrollBox.h"
#include "Utils.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

namespace quorin {

namespace {
constexpr int ClientWidth = 592;
constexpr int ClientHeight = 406;
constexpr QPoint LabelDecompressPos{216, 152};
constexpr const char* InitialConcentrationText = " Concentration values";

// Remote URLs are skipped, so a drop of one local file and one web link counts as a single file.
// Null data or data without URLs gives an empty list.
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
    : FViewer(boundaryFile), FArguments(arguments)
{
    ShowMessageBox = [this](const QString& text) { QMessageBox::information(this, TProductViewer::BaseCaption, text); };
    setWindowTitle(TProductViewer::BaseCaption);
    CreateMenu();
    CreateDisplay();
    CreateStatusBar();
    setAcceptDrops(true);
    move(0, 0);
    // The window's height includes the menu bar, so its height is added to leave 406 pixels for
    // the scroll area and the status bar together.
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());

    // The timer is only prepared here; the first showEvent starts it, and the load follows 300 ms
    // later.
    TimerStartup.setSingleShot(true);
    TimerStartup.setInterval(StartupDelayMs);
    connect(&TimerStartup, &QTimer::timeout, this, [this] { TimerStartupTimer(); });
}

TFormQuorin::~TFormQuorin() = default;

void TFormQuorin::CreateMenu()
{
    File1 = menuBar()->addMenu("&File");
    File1->addSeparator();
    MenuFileExit = File1->addAction("E&xit");
    connect(MenuFileExit, &QAction::triggered, this, &QWidget::close);
}

void TFormQuorin::CreateDisplay()
{
    // OnResize is set through the derived type, because the member ScrollBoxDisplay is a plain
    // QScrollArea and has no such callback.
    auto* scrollBox = new ScrollBox(this);
    scrollBox->OnResize = [this] { ScrollBoxDisplayResize(); };
    ScrollBoxDisplay = scrollBox;
    // The scroll area leaves the image at the fixed size that SyncSize gives it.
    ScrollBoxDisplay->setWidgetResizable(false);
    ScrollBoxDisplay->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImageDisplay = new RasterView(FViewer.Raster());
    ImageDisplay->OnMouseMove = [this](int x, int y) { ImageDisplayMouseMove(x, y); };
    ImageDisplay->OnMouseLeave = [this] { ImageDisplayMouseLeave(); };
    ScrollBoxDisplay->setWidget(ImageDisplay);
    setCentralWidget(ScrollBoxDisplay);

    // A child of the viewport rather than of the image, so the label stays in place while the
    // image scrolls. It is created after setWidget and therefore lies above the image.
    LabelDecompress = new QLabel("Decompressing ...", ScrollBoxDisplay->viewport());
    QFont font = LabelDecompress->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    LabelDecompress->setFont(font);
    // No layout manages this label, so it has to be sized by hand, after the larger font is set.
    LabelDecompress->adjustSize();
    LabelDecompress->move(LabelDecompressPos);
    LabelDecompress->hide();
}

void TFormQuorin::CreateStatusBar()
{
    StatusPanel0 = new QLabel;
    StatusPanel0->setAlignment(Qt::AlignCenter);
    // The width is fixed for a two-digit latitude and a three-digit longitude, both negative, so
    // that the second panel does not shift as the position changes.
    const QString widest = QString::fromStdString("    " + LatLonText(-89, -179, 2));
    StatusPanel0->setFixedWidth(statusBar()->fontMetrics().horizontalAdvance(widest));
    StatusPanel1 = new QLabel(InitialConcentrationText);
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1, 1);
}

// An exception from the viewer passes through to the caller, which is why the start-up timer and
// the drop handler wrap this call in ExceptionReport::Guard.
bool TFormQuorin::LoadProduct(const QString& fileName)
{
    // The raster may have changed size even when the load raised: the image
    // and the caption follow it on every way out.
    struct SyncView {
        TFormQuorin& form;
        ~SyncView()
        {
            form.ImageDisplay->SyncSize();
            form.setWindowTitle(QString::fromStdString(form.FViewer.Caption()));
        }
    } sync{*this};
    // The load finishes before `sync` is destroyed, so the size and caption it copies are those
    // the load left behind.
    return FViewer.LoadProduct(fileName.toStdString(), *this);
}

void TFormQuorin::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again; the flag keeps the start-up file
    // from being loaded twice.
    if (!FShownOnce) {
        FShownOnce = true;
        TimerStartup.start();
    }
}

void TFormQuorin::TimerStartupTimer()
{
    TimerStartup.stop();
    if (FArguments.isEmpty())
        return;
    // A first argument that names a folder or no existing file is passed over without a message.
    const QFileInfo file(FArguments.first());
    if (!file.exists() || file.isDir())
        return;
    // A load that raises is reported and the window keeps its size.
    ExceptionReport::Guard([this] {
        LoadProduct(FArguments.first());
        showMaximized();
    });
}

void TFormQuorin::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFiles(event->mimeData()).isEmpty()) {
        // The copy action tells the source to keep its file; after a move it might remove it.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void TFormQuorin::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
    DropFiles(LocalFiles(event->mimeData()));
}

void TFormQuorin::DropFiles(const QStringList& files)
{
    // A drop of several files loads none of them, since one window shows one product.
    if (files.size() == 1)
        ExceptionReport::Guard([&] { LoadProduct(files.first()); });
}

// The default view: a little below the top, centred across; the scroll bars
// clamp both positions to their ranges.
void TFormQuorin::ScrollBoxDisplayResize()
{
    ScrollBoxDisplay->verticalScrollBar()->setValue(FViewer.ProductGrid() == 1 ? 225 : 100);
    // Centres the raster: 1000 pixels in a box 592 wide give (1000 - 592) / 2 = 204. A raster
    // narrower than the box gives a negative value, which the bar raises to its minimum.
    ScrollBoxDisplay->horizontalScrollBar()->setValue((FViewer.Raster().Width() - ScrollBoxDisplay->width()) / 2);
}

void TFormQuorin::ImageDisplayMouseMove(int x, int y)
{
    std::string position;
    // Without a position text both panels keep what they last showed.
    if (!FViewer.PositionText(x, y, position))
        return;
    StatusPanel0->setText(QString::fromStdString(position));
    StatusPanel1->setText(QString::fromStdString(FViewer.ConcentrationText(x, y)));
}

void TFormQuorin::ImageDisplayMouseLeave()
{
    // Only the position is cleared; the concentration text of the last cell stays.
    StatusPanel0->clear();
}

void TFormQuorin::BeginWait()
{
    // Qt stacks override cursors, so each BeginWait needs its own EndWait, or the wait cursor
    // stays on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TFormQuorin::EndWait()
{
    QApplication::restoreOverrideCursor();
}

void TFormQuorin::ShowDecompressing(bool visible)
{
    LabelDecompress->setVisible(visible);
    // No events are handled until the load ends: paint the label now.
    if (visible)
        LabelDecompress->repaint();
}

void TFormQuorin::ShowMessage(const std::string& text)
{
    ShowMessageBox(QString::fromStdString(text));
}

} // namespace quorin
