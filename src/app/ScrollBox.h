#pragma once
#include <QScrollArea>
#include <functional>

namespace quorin {

// A scroll area that reports each change of its size once its scroll bars
// have taken on their new ranges.
class ScrollBox : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        if (OnResize)
            OnResize();
    }
};

} // namespace quorin
