#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace Norvelia {

class EditorWindow;
class VelvaneApplication;

// Where a menu command goes when the author chooses it: the application, the active editor window, the
// focused text field, all known at that moment.
struct CommandTarget {
    VelvaneApplication& application;
    // The active editor window; none when another window (or none) is active.
    EditorWindow* window;
    // The widget with the keyboard focus.
    QWidget* focus;
};

// One command of the menus: what it needs to be available, and what it does then.
struct MenuCommand {
    std::function<bool(const CommandTarget&)> isAvailable;
    std::function<void(const CommandTarget&)> run;
};

// One row of a menu: a command with its title and shortcuts, or a separator (no title).
struct MenuRow {
    QString title;
    QList<QKeySequence> shortcuts;
    MenuCommand command;

    bool isSeparator() const { return title.isEmpty(); }
};

struct MenuDefinition {
    QString title;
    QList<MenuRow> rows;
};

}
