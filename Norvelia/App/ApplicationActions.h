#pragma once

#include "Norvelia/App/MenuCommand.h"

#include <QHash>
#include <QList>
#include <QObject>

class QAction;
class QMenuBar;
class QWidget;

namespace Norvelia {

class VelvaneApplication;

// The one set of application actions behind the menus of every editor window. Each window gets a menu bar
// of its own built from the same actions, so a shortcut or an enabled state is the same everywhere. A
// chosen action goes to the application, the active editor window or the focused text field; an action
// whose target is missing is disabled, and the states follow the active window.
class ApplicationActions : public QObject {
    Q_OBJECT

public:
    // One menu as built: its title and its actions in order, a separator being none.
    struct Menu {
        QString title;
        QList<QAction*> actions;
    };

    explicit ApplicationActions(VelvaneApplication& application);
    ~ApplicationActions() override;

    const QList<Menu>& menus() const { return builtMenus; }
    // A menu bar for the window, whose menus hold the shared actions.
    QMenuBar* buildMenuBar(QWidget& window);
    void refreshEnabledStates();

private:
    CommandTarget currentTarget() const;

    VelvaneApplication& application;
    QList<Menu> builtMenus;
    QHash<QAction*, MenuCommand> commands;
};

}
