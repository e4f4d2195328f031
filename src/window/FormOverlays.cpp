// SPDX-License-Identifier: GPL-3.0-or-later
// The person's own lines over the product: cruise tracks, region outlines.
// They are drawn in every view in a colour of their own and stay across
// loads until removed.
#include "QuorinForm.h"

#include "ProductError.h"
#include "RasterView.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace quorin {

namespace {
constexpr const char* OverlayFilters =
    "Line files (*.gpx *.txt *.dat *.b);;GPX tracks (*.gpx);;All files (*)";
} // namespace

void TFormQuorin::CreateOverlayActions()
{
    // AskAndAddOverlay asks through this member, so the dialog can be replaced without changing
    // that method. An empty answer means no file was chosen.
    AskOverlayFile = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, "Add Overlay", folder, OverlayFilters);
    };
    MenuFileAddOverlay = new QAction("Add O&verlay...", this);
    connect(MenuFileAddOverlay, &QAction::triggered, this, [this] { AskAndAddOverlay(); });
}

void TFormQuorin::AskAndAddOverlay()
{
    const QString file = AskOverlayFile(FLastFolder);
    if (!file.isEmpty())
        AddOverlay(file);
}

bool TFormQuorin::AddOverlay(const QString& fileName)
{
    // A file that cannot be added is reported here rather than letting the exception run out into
    // Qt's event handling. The view and the actions are then left as they were.
    try {
        FSession.Document().AddOverlay(fileName.toStdString());
    } catch (const std::exception& error) {
        ShowProblem(error.what(), ReasonOf(error));
        return false;
    }
    ImageDisplay->Invalidate();
    UpdateActions();
    return true;
}

void TFormQuorin::RemoveOverlay(int index)
{
    FSession.Document().RemoveOverlay(std::size_t(index));
    ImageDisplay->Invalidate();
    UpdateActions();
}

// Builds the menu anew from the document's list. Each entry removes by the index it had at that
// moment, so a menu kept after a change would hit the wrong line: with three overlays, removing 0
// turns the old 1 into 0. Entries show the bare file name and carry the full path as their
// tooltip.
void TFormQuorin::UpdateOverlayMenu()
{
    MenuOverlays->clear();
    const std::vector<std::string> names = FSession.Document().OverlayNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString path = QString::fromStdString(names[i]);
        QAction* action = MenuOverlays->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, i] { RemoveOverlay(int(i)); });
    }
    MenuOverlays->setEnabled(!names.empty());
}

} // namespace quorin
