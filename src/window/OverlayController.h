// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <functional>

class QAction;
class QMenu;

namespace quorin {

class TWindowServices;

// The person's own lines over the product (cruise tracks, region outlines):
// File > Add Overlay... and the Remove Overlay menu, which lists them and
// is rebuilt only when they change. They are drawn in every view in a
// colour of their own and stay across loads until removed.
class TOverlayController {
public:
    explicit TOverlayController(TWindowServices& window);

    QAction* AddAction() const { return FAdd; }
    QMenu* RemoveMenu() const { return FRemove; }

    // Draws the lines of a line file over the product; a file without lines
    // gives its message and reason, and the view stays as it was.
    bool Add(const QString& fileName);
    void Remove(int index);

    // The file dialog; an empty answer is a cancel.
    std::function<QString(const QString& folder)> AskFile;
    static const char* FileFilters();

private:
    void UpdateMenu();

    TWindowServices& FWindow;
    QAction* FAdd = nullptr;
    QMenu* FRemove = nullptr;
};

} // namespace quorin
