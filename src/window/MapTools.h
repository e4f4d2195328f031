// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPoint>
#include <Qt>
#include <functional>

namespace quorin {

// One way the map's left button works. The window's tools: pan (a plain
// drag), box (Shift+drag), polygon (P, then clicks) and series point
// (Ctrl+click).
class TMapTool {
public:
    virtual ~TMapTool() = default;
    // A left press at `widget` (`global`: on the screen). False: the tool
    // has no use for it here, and the map pans instead.
    virtual bool Press(QPoint widget, QPoint global) = 0;
    // The pointer moved with the button held since this tool's press.
    virtual void Drag(QPoint /*widget*/, QPoint /*global*/) {}
    virtual void Release(QPoint /*widget*/) {}
    // The pointer moved while this tool is the active one.
    virtual void Hover(QPoint /*widget*/) {}
    // A double-click; false leaves it to the map (it centres there).
    virtual bool DoubleClick(QPoint /*widget*/) { return false; }
    // Whether a press still held ends when the pointer leaves the map.
    virtual bool EndsOnLeave() const { return false; }
};

// The map's tools, one active at a time: the pan tool unless another is
// activated (the polygon). A press with Ctrl goes to the point tool, with
// Shift to the box tool, whichever is active; the tool pressed keeps the
// drag until the button's release. The view hands its mouse here.
class TMapTools {
public:
    explicit TMapTools(TMapTool& pan) : FPan(pan) {}

    void SetBoxTool(TMapTool* tool) { FBox = tool; }
    void SetPointTool(TMapTool* tool) { FPoint = tool; }
    // Null: back to the pan tool.
    void Activate(TMapTool* tool);
    TMapTool& Active() const { return FActive ? *FActive : FPan; }

    // The pointer over the map, whatever the tool: the read-out and what
    // features keep of it, before the active tool hears of it.
    std::function<void(QPoint widget)> OnPointer;
    std::function<void()> OnLeave;
    // A double-click no tool took.
    std::function<void(QPoint widget)> OnDoubleClick;

    // From the view: left-button events, and the pointer's moves.
    void Press(QPoint widget, QPoint global, Qt::KeyboardModifiers modifiers);
    void Move(QPoint widget, QPoint global, bool leftHeld);
    void Release(QPoint widget);
    void DoubleClick(QPoint widget);
    void Leave();

private:
    TMapTool& FPan;
    TMapTool* FBox = nullptr;
    TMapTool* FPoint = nullptr;
    TMapTool* FActive = nullptr;
    TMapTool* FPressed = nullptr; // holds the drag
};

// A plain drag moves the map by the screen pixels the pointer moved.
class TPanTool final : public TMapTool {
public:
    explicit TPanTool(std::function<void(QPoint delta)> pan) : FPan(std::move(pan)) {}
    bool Press(QPoint, QPoint global) override;
    void Drag(QPoint, QPoint global) override;
    bool EndsOnLeave() const override { return true; }

private:
    std::function<void(QPoint delta)> FPan;
    QPoint FFrom;
};

// A drag draws a band from the corner pressed to the pointer; `done` on
// the button's release.
class TBoxTool final : public TMapTool {
public:
    using TBand = std::function<void(QPoint from, QPoint to, bool done)>;
    explicit TBoxTool(TBand band) : FBand(std::move(band)) {}
    bool Press(QPoint widget, QPoint) override;
    void Drag(QPoint widget, QPoint) override { FBand(FFrom, widget, false); }
    void Release(QPoint widget) override { FBand(FFrom, widget, true); }

private:
    TBand FBand;
    QPoint FFrom;
};

// A click picks the point under it, never starting a drag.
class TPointTool final : public TMapTool {
public:
    explicit TPointTool(std::function<void(QPoint)> pick) : FPick(std::move(pick)) {}
    bool Press(QPoint widget, QPoint) override
    {
        FPick(widget);
        return true;
    }

private:
    std::function<void(QPoint)> FPick;
};

// Clicks add corners, the pointer draws the edge to come, a double-click
// closes the polygon.
class TPolygonTool final : public TMapTool {
public:
    struct TEvents {
        std::function<bool(QPoint)> AddCorner; // false: no product to draw on
        std::function<void(QPoint)> Hover;
        std::function<void()> Close;
    };
    explicit TPolygonTool(TEvents events) : FEvents(std::move(events)) {}
    bool Press(QPoint widget, QPoint) override { return FEvents.AddCorner(widget); }
    void Hover(QPoint widget) override { FEvents.Hover(widget); }
    bool DoubleClick(QPoint) override
    {
        FEvents.Close();
        return true;
    }

private:
    TEvents FEvents;
};

} // namespace quorin
