// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>
#include <optional>

namespace quorin {

// A scroll area that reports each change of its own size once its scroll
// bars have taken on their new ranges, and offers the keys its view does not
// take to its owner first.
//
// A picture smaller than the area is centred, unless it has been placed: a
// zoom about the pointer puts it where the point under the pointer stays,
// which is seldom the centre. The placement holds along each direction in
// which the picture is smaller than the area, until it is cleared.
class ScrollBox : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    std::function<void()> OnResize;
    // True when the key was used.
    std::function<bool(int key)> OnKey;

    // Puts the picture's top left corner at `corner` of the viewport, by the
    // scroll bars where it is larger than the viewport and by placing it
    // where it is smaller. The scroll bars clamp; a placement does not.
    void PlacePicture(QPoint corner)
    {
        FPlaced = corner;
        horizontalScrollBar()->setValue(-corner.x());
        verticalScrollBar()->setValue(-corner.y());
        Place();
    }
    // Back to a centred picture along the directions it is smaller in.
    void CentrePicture()
    {
        FPlaced.reset();
        // Re-applies the alignment.
        setAlignment(alignment());
    }
    // Moves the picture by `delta` screen pixels, as a drag does.
    void MovePicture(QPoint delta)
    {
        if (const QWidget* picture = widget())
            PlacePicture(picture->pos() + delta);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        Place();
        // The viewport also changes size when a scroll bar comes or goes;
        // that is no resize of the box, and must not move the view.
        if (size() == FReportedSize)
            return;
        FReportedSize = size();
        if (OnResize)
            OnResize();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (OnKey && event->modifiers() == Qt::NoModifier && OnKey(event->key()))
            event->accept();
        else
            QScrollArea::keyPressEvent(event);
    }
    // The scroll area lays its picture out again on each of these.
    void scrollContentsBy(int dx, int dy) override
    {
        QScrollArea::scrollContentsBy(dx, dy);
        Place();
    }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const bool result = QScrollArea::eventFilter(object, event);
        if (object == widget() && event->type() == QEvent::Resize)
            Place();
        return result;
    }
    bool event(QEvent* event) override
    {
        const bool result = QScrollArea::event(event);
        if (event->type() == QEvent::LayoutRequest)
            Place();
        return result;
    }

private:
    void Place()
    {
        QWidget* picture = widget();
        if (!picture || !FPlaced)
            return;
        QPoint corner = picture->pos();
        const QSize area = viewport()->size();
        if (picture->width() < area.width())
            corner.setX(FPlaced->x());
        if (picture->height() < area.height())
            corner.setY(FPlaced->y());
        if (corner != picture->pos())
            picture->move(corner);
    }

    std::optional<QPoint> FPlaced;
    QSize FReportedSize;
};

} // namespace quorin
