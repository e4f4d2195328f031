// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Job.h"
#include "ViewPresets.h"
#include "ZoomLevels.h"
#include "ZelMapping.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QMainWindow;
class QScrollArea;

namespace quorin {

class RasterView;
class TMapTools;
class TSession;

// What the main window lends its feature controllers: its frame, the
// session, the map and its scroll area, and the ways the window talks to
// the person, which tests replace. A controller reaches the window only
// through here.
class TWindowServices {
public:
    virtual QMainWindow* Window() = 0;
    virtual TSession& Session() = 0;
    virtual QScrollArea* MapArea() = 0;
    virtual RasterView* Map() = 0;
    // The map's mouse: a feature adds its tool here.
    virtual TMapTools& Tools() = 0;
    virtual TZoom Zoom() const = 0;
    // The view's projection and centre, and the reprojected view's size.
    virtual const TViewSpec& ViewSpec() const = 0;
    virtual QSize ProjectedSize() const = 0;
    // The mapping of the whole reprojected view; kind 0 in the native view.
    virtual const TMapping& ViewMapping() const = 0;
    // Where the map is scrolled to, kept across a change of the window's layout.
    virtual QPoint ScrollPosition() const = 0;
    virtual void ScrollTo(QPoint position) = 0;
    // The pointer over the map, in the scroll area's viewport; none off it.
    virtual std::optional<QPoint> Pointer() const = 0;
    // The mapping that draws `part` (screen pixels) of the reprojected view.
    virtual TMapping PartMapping(const QRect& part) const = 0;
    // A load or a sequence being found: the product shown is about to go.
    virtual bool Busy() const = 0;
    // Where the last file came from, for the file dialogs.
    virtual QString LastFolder() const = 0;
    // A message box: the message and the reason behind it (may be empty).
    virtual void Message(const QString& text, const QString& reason) = 0;
    // How jobs start their threads (empty: std::thread).
    virtual const TThreadStart& JobThreads() const = 0;
    // What the map shows changed beside the product (a comparison came or
    // went): the legend, the read-out and the actions follow.
    virtual void MapChanged() = 0;

protected:
    ~TWindowServices() = default;
};

} // namespace quorin
