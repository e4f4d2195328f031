// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

namespace quorin {

namespace {
// Draws the strip under the view that shows where a sequence stands and lets the person play it or
// move through it. What the person does goes out through OnPlayPause, OnSeek and OnRate, where
// set, and the owner reports the state back through the setters. FSetting is raised while code
// moves the slider, so that such a move does not come back as a seek. SetCount has to come before
// SetPlace, which takes the total it shows from the slider's range.
constexpr int TickWidth = 3;
const QColor FailedColour(210, 30, 30);
} // namespace

SequenceSlider::SequenceSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::NoFocus);
    setPageStep(1);
}

void SequenceSlider::SetFailed(std::set<int> places)
{
    // An unchanged set costs no repaint, so this can be called freely.
    if (places == FFailed)
        return;
    FFailed = std::move(places);
    update();
}

void SequenceSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (FFailed.empty())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Ticks where the handle's middle would be at each failed place.
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's left edge travels the groove less one handle width, and half a handle is added
    // below to reach its middle. With a groove of 200, a handle of 20 and places 0 to 9, the span
    // is 180: place 0 is ticked at 10 and place 9 at 190.
    const int span = groove.width() - handle.width();
    QPainter painter(this);
    for (const int place : FFailed) {
        const int x = groove.left() + handle.width() / 2 +
                      QStyle::sliderPositionFromValue(minimum(), maximum(), place, span, option.upsideDown);
        painter.fillRect(QRect(x - TickWidth / 2, 1, TickWidth, height() - 2), FailedColour);
    }
}

TimeBar::TimeBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    ButtonPlay = new QToolButton;
    ButtonPlay->setFocusPolicy(Qt::NoFocus);
    ButtonPlay->setToolTip("Play or pause (Space)");
    LabelDates = new QLabel;
    // Wide enough for the longest dates, so that the slider keeps its length
    // from one product to the next.
    LabelDates->setMinimumWidth(LabelDates->fontMetrics().horizontalAdvance("8888-88-88 to 8888-88-88  "));
    LabelPlace = new QLabel;
    LabelPlace->setMinimumWidth(LabelPlace->fontMetrics().horizontalAdvance("888 / 888 failed  "));
    Slider = new SequenceSlider;
    SpinRate = new QSpinBox;
    SpinRate->setRange(MinRate, MaxRate);
    SpinRate->setValue(DefaultRate);
    SpinRate->setSuffix(" frames/s");
    SpinRate->setToolTip("Frames a second while playing");
    layout->addWidget(ButtonPlay);
    layout->addWidget(LabelDates);
    layout->addWidget(Slider, 1);
    layout->addWidget(LabelPlace);
    layout->addWidget(SpinRate);
    // Gives the button its first icon and text.
    SetPlaying(false);

    connect(ButtonPlay, &QToolButton::clicked, this, [this] {
        if (OnPlayPause)
            OnPlayPause();
    });
    connect(Slider, &QSlider::valueChanged, this, [this](int value) {
        if (!FSetting && OnSeek)
            OnSeek(value);
    });
    connect(SpinRate, &QSpinBox::valueChanged, this, [this](int value) {
        // Not guarded by FSetting: a SetRate that changes the value reaches OnRate too.
        if (OnRate)
            OnRate(value);
    });
}

void TimeBar::SetCount(int count)
{
    FSetting = true;
    // No products still gives the valid range 0 to 0. A shrinking range can pull the slider's
    // value down and emit valueChanged, hence the guard.
    Slider->setRange(0, std::max(0, count - 1));
    FSetting = false;
}

void TimeBar::SetPlace(int index, const QString& dates, bool failed)
{
    FSetting = true;
    Slider->setValue(index);
    FSetting = false;
    LabelDates->setText(dates);
    // Places are shown counting from one: index 4 of ten products, where the maximum is 9, reads
    // "5 / 10".
    QString place = QString("%1 / %2").arg(index + 1).arg(Slider->maximum() + 1);
    if (failed)
        place += " failed";
    LabelPlace->setText(place);
    LabelPlace->setStyleSheet(failed ? "color: rgb(210, 30, 30)" : QString());
}

void TimeBar::SetPlaying(bool playing)
{
    ButtonPlay->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    ButtonPlay->setText(playing ? "Pause" : "Play");
}

void TimeBar::SetRate(int framesPerSecond)
{
    SpinRate->setValue(std::clamp(framesPerSecond, MinRate, MaxRate));
}

int TimeBar::Rate() const { return SpinRate->value(); }

} // namespace quorin
