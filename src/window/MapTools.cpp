// SPDX-License-Identifier: GPL-3.0-or-later
#include "MapTools.h"

#include <utility>

namespace quorin {

void TMapTools::Activate(TMapTool* tool)
{
    // FPressed is left alone, so a drag under way stays with the tool that took the press.
    FActive = tool;
}

void TMapTools::Press(QPoint widget, QPoint global, Qt::KeyboardModifiers modifiers)
{
    // Ctrl and Shift choose their tools whatever tool is active.
    TMapTool* tool = &Active();
    // Ctrl is tested first and wins over Shift when both are held; a modifier whose tool is not
    // set leaves the active one.
    if ((modifiers & Qt::ControlModifier) && FPoint)
        tool = FPoint;
    else if ((modifiers & Qt::ShiftModifier) && FBox)
        tool = FBox;
    if (tool->Press(widget, global)) {
        FPressed = tool;
        return;
    }
    // A modifier's tool takes every press; the active one may leave it to the pan.
    if (tool != &FPan && FPan.Press(widget, global))
        FPressed = &FPan;
}

void TMapTools::Move(QPoint widget, QPoint global, bool leftHeld)
{
    if (FPressed && leftHeld)
        FPressed->Drag(widget, global);
    if (OnPointer)
        OnPointer(widget);
    Active().Hover(widget);
}

void TMapTools::Release(QPoint widget)
{
    // Cleared before the call, so the tool's callbacks already find no press held.
    if (TMapTool* tool = std::exchange(FPressed, nullptr))
        tool->Release(widget);
}

void TMapTools::DoubleClick(QPoint widget)
{
    if (!Active().DoubleClick(widget) && OnDoubleClick)
        OnDoubleClick(widget);
}

void TMapTools::Leave()
{
    // The pan's press is dropped without a Release; a box drag goes on outside the map.
    if (FPressed && FPressed->EndsOnLeave())
        FPressed = nullptr;
    if (OnLeave)
        OnLeave();
}

bool TPanTool::Press(QPoint, QPoint global)
{
    // Screen coordinates, because the map moves under the pointer while it is dragged.
    FFrom = global;
    return true;
}

void TPanTool::Drag(QPoint, QPoint global)
{
    const QPoint delta = global - FFrom;
    // Each delta counts from the last move: 100, 105, 107 pans by 5, then 2.
    FFrom = global;
    if (!delta.isNull())
        FPan(delta);
}

bool TBoxTool::Press(QPoint widget, QPoint)
{
    FFrom = widget;
    FBand(FFrom, FFrom, false);
    return true;
}

} // namespace quorin
