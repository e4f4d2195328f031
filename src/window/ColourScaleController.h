// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ModelColours.h"

class QAction;
class QWidget;

namespace quorin {

class TSession;

// View > Colour Scale...: the action, enabled while a product is shown, and
// its dialog, whose choice the session applies and keeps for the variable.
class TColourScaleController {
public:
    TColourScaleController(QWidget* window, TSession& session);

    QAction* Action() const { return FAction; }
    // The dialog, then SetColourScale.
    void Ask();
    bool SetColourScale(const TScaleChoice& choice);

private:
    void Update();

    QWidget* FWindow;
    TSession& FSession;
    QAction* FAction = nullptr;
};

} // namespace quorin
