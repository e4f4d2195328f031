// SPDX-License-Identifier: GPL-3.0-or-later
#include "MapTools.h"

#include <gtest/gtest.h>
#include <string>

namespace quorin {
namespace {

// Records what it was told; `takes` false leaves a press to the pan tool.
class TRecordingTool final : public TMapTool {
public:
    TRecordingTool(std::string name, std::string& log, bool takes = true) : FName(std::move(name)), FLog(log), FTakes(takes) {}
    bool Press(QPoint, QPoint) override
    {
        FLog += FName + ".press ";
        return FTakes;
    }
    void Drag(QPoint, QPoint) override { FLog += FName + ".drag "; }
    void Release(QPoint) override { FLog += FName + ".release "; }
    void Hover(QPoint) override { FLog += FName + ".hover "; }

private:
    std::string FName;
    std::string& FLog;
    bool FTakes;
};

// One tool at a time: the modifiers' tools take their presses whatever is
// active, the drag stays with the tool pressed, and only the active tool
// hears the pointer hover.
TEST(MapTools, OneToolTakesEachPressAndKeepsItsDrag)
{
    struct TRow {
        const char* Name;
        bool PolygonActive;
        bool PolygonTakes;
        Qt::KeyboardModifiers Modifiers;
        const char* Expected;
    };
    const TRow rows[] = {
        {"plain drag pans", false, true, Qt::NoModifier, "pan.press pan.drag pan.hover pan.release "},
        {"Shift draws a box", false, true, Qt::ShiftModifier, "box.press box.drag pan.hover box.release "},
        {"Ctrl picks a point", false, true, Qt::ControlModifier, "point.press point.drag pan.hover point.release "},
        {"Ctrl wins over Shift", false, true, Qt::ControlModifier | Qt::ShiftModifier,
         "point.press point.drag pan.hover point.release "},
        {"the polygon takes plain clicks", true, true, Qt::NoModifier,
         "polygon.press polygon.drag polygon.hover polygon.release "},
        {"Shift draws a box while the polygon is on", true, true, Qt::ShiftModifier,
         "box.press box.drag polygon.hover box.release "},
        {"a click the polygon cannot use pans", true, false, Qt::NoModifier,
         "polygon.press pan.press pan.drag polygon.hover pan.release "},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        std::string log;
        TRecordingTool pan("pan", log), box("box", log), point("point", log), polygon("polygon", log, row.PolygonTakes);
        TMapTools tools(pan);
        tools.SetBoxTool(&box);
        tools.SetPointTool(&point);
        if (row.PolygonActive)
            tools.Activate(&polygon);
        tools.Press({1, 1}, {1, 1}, row.Modifiers);
        tools.Move({5, 5}, {5, 5}, true);
        tools.Release({5, 5});
        tools.Move({6, 6}, {6, 6}, true); // after the release: no drag
        // The hover of the second move only.
        const std::string once = row.PolygonActive ? "polygon.hover " : "pan.hover ";
        EXPECT_EQ(log, std::string(row.Expected) + once);
    }
}

} // namespace
} // namespace quorin
