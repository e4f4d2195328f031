// SPDX-License-Identifier: GPL-3.0-or-later
#include "OverlayController.h"

#include "ProductError.h"
#include "RasterView.h"
#include "Session.h"
#include "WindowServices.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>

namespace quorin {

namespace {
// Keeps the Add Overlay action and the Remove Overlay menu in step with the session's list of line
// files. Add and Remove both change the session first, then have the map redrawn and the menu
// rebuilt from the document's names, so that an entry's position in the menu is its index in the
// session.
constexpr const char* OverlayFilters = "Line files (*.gpx *.txt *.dat *.b);;GPX tracks (*.gpx);;All files (*)";
} // namespace

const char* TOverlayController::FileFilters() { return OverlayFilters; }

TOverlayController::TOverlayController(TWindowServices& window) : FWindow(window)
{
    QMainWindow* frame = window.Window();
    FAdd = new QAction("Add O&verlay...", frame);
    QObject::connect(FAdd, &QAction::triggered, frame, [this] {
        const QString file = AskFile ? AskFile(FWindow.LastFolder()) : QString();
        if (!file.isEmpty())
            Add(file);
    });
    FRemove = new QMenu("Remove O&verlay", frame);
    UpdateMenu();
}

bool TOverlayController::Add(const QString& fileName)
{
    try {
        // A throw here leaves through the catch before the map or the menu is touched, so a
        // refused file changes neither.
        FWindow.Session().AddOverlay(fileName.toStdString());
    } catch (const std::exception& error) {
        FWindow.Message(QString::fromStdString(error.what()), QString::fromStdString(ReasonOf(error)));
        return false;
    }
    FWindow.Map()->Invalidate();
    UpdateMenu();
    return true;
}

void TOverlayController::Remove(int index)
{
    FWindow.Session().RemoveOverlay(std::size_t(index));
    FWindow.Map()->Invalidate();
    UpdateMenu();
}

void TOverlayController::UpdateMenu()
{
    FRemove->clear();
    const std::vector<std::string> names = FWindow.Session().Document().OverlayNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString path = QString::fromStdString(names[i]);
        QAction* action = FRemove->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        // Each entry keeps its index, not its name. With three overlays, removing 0 makes the old
        // 1 the new 0, so the menu has to be rebuilt after every change.
        QObject::connect(action, &QAction::triggered, FRemove, [this, i] { Remove(int(i)); });
    }
    FRemove->setEnabled(!names.empty());
}

} // namespace quorin
