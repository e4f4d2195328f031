// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QSlider>
#include <QString>
#include <QWidget>
#include <functional>
#include <set>

class QLabel;
class QSpinBox;
class QToolButton;

namespace quorin {

// The slider of a sequence, with a red tick at the place of every product
// that failed, so that a season's gaps show before they are reached.
class SequenceSlider : public QSlider {
public:
    explicit SequenceSlider(QWidget* parent = nullptr);
    void SetFailed(std::set<int> places);
    const std::set<int>& Failed() const { return FFailed; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::set<int> FFailed;
};

// Under the view while a sequence of two or more products is open: the
// dates of the product the window is at, its place in the sequence, a
// slider over the sequence, play and pause, and the rate of play. It takes
// no keyboard focus: the window's keys step through the sequence wherever
// the focus is.
class TimeBar : public QWidget {
public:
    static constexpr int MinRate = 1;
    static constexpr int MaxRate = 30;
    static constexpr int DefaultRate = 2;

    explicit TimeBar(QWidget* parent = nullptr);

    void SetCount(int count);
    // The place (0-based) and its dates; `failed`: the product there could
    // not be read, which the place text says.
    void SetPlace(int index, const QString& dates, bool failed);
    void SetFailed(std::set<int> places) { Slider->SetFailed(std::move(places)); }
    void SetPlaying(bool playing);
    void SetRate(int framesPerSecond);
    int Rate() const;

    // The slider was moved to a place, by the mouse.
    std::function<void(int index)> OnSeek;
    std::function<void()> OnPlayPause;
    std::function<void(int framesPerSecond)> OnRate;

    QLabel* LabelDates = nullptr;
    QLabel* LabelPlace = nullptr;
    SequenceSlider* Slider = nullptr;
    QToolButton* ButtonPlay = nullptr;
    QSpinBox* SpinRate = nullptr;

private:
    bool FSetting = false; // the slider is being set, not moved
};

} // namespace quorin
