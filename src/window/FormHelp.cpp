// SPDX-License-Identifier: GPL-3.0-or-later
// The help a new user sees: the hint in the empty view, and the keys on F1,
// listed from the actions themselves so that the list stays true.
#include "QuorinForm.h"

#include "EmptyViewHint.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollArea>

namespace quorin {

namespace {

// The view's own keys and the mouse: no action stands for them.
constexpr const char* ViewKeys[][2] = {
    {"Arrow keys, Page Up, Page Down", "Scroll the view; turn a globe-like view"},
    {"Home, End", "Go to the top left or the bottom right"},
    {"Drag", "Pan the view; turn a globe-like view"},
    {"Double-click", "Centre a globe-like view on the point"},
    {"Ctrl+Wheel", "Zoom about the pointer"},
    {"Ctrl+Click", "Plot the value at the cell over the whole sequence"},
    {"Shift+Drag", "Draw a box: the figures and histogram of its cells"},
};

QString WithoutAccelerators(const QString& text)
{
    QString plain = text;
    plain.remove(QRegularExpression("&(?!&)"));
    plain.replace("&&", "&");
    if (plain.endsWith("..."))
        plain.chop(3);
    return plain;
}

QString Row(const QString& keys, const QString& what)
{
    return "<tr><td><b>" + keys.toHtmlEscaped() + "</b></td><td>" + what.toHtmlEscaped() + "</td></tr>";
}

// Each action with a key, under the name of the menu that holds it.
void AddMenuRows(const QList<QAction*>& actions, const QString& path, QString& rows)
{
    for (const QAction* action : actions) {
        if (QMenu* menu = action->menu())
            AddMenuRows(menu->actions(), path + WithoutAccelerators(action->text()) + " \u25B8 ", rows);
        else if (!action->shortcuts().isEmpty()) {
            QStringList keys;
            for (const QKeySequence& key : action->shortcuts())
                keys << key.toString(QKeySequence::NativeText);
            rows += Row(keys.join(", "), path + WithoutAccelerators(action->text()));
        }
    }
}

} // namespace

void TFormQuorin::CreateHelp()
{
    const QString open = MenuFileOpen->shortcut().toString(QKeySequence::NativeText);
    HintEmptyView = new EmptyViewHint("Open a product with " + open + " or drop one here", ScrollBoxDisplay->viewport());

    MenuHelpKeys = new QAction("Keys", this);
    MenuHelpKeys->setShortcut(QKeySequence(Qt::Key_F1));
    MenuHelpKeys->setShortcutContext(Qt::WindowShortcut);
    connect(MenuHelpKeys, &QAction::triggered, this, [this] { ShowKeysBox("Keys", KeysText()); });
    addAction(MenuHelpKeys);
}

void TFormQuorin::UpdateEmptyHint()
{
    HintEmptyView->setVisible(FSession.Document().Model() == nullptr && !Loading());
}

QString TFormQuorin::KeysText() const
{
    QString rows;
    AddMenuRows(menuBar()->actions(), {}, rows);
    // The window's own actions, which no menu holds.
    AddMenuRows(actions(), {}, rows);
    for (const auto& [keys, what] : ViewKeys)
        rows += Row(keys, what);
    return "<table cellspacing=\"4\">" + rows + "</table>";
}

} // namespace quorin
