/*
 * Builds one set of shared menu actions from the menu definitions and routes a chosen action to
 * whatever is in front at that moment. The constructor creates the actions and files each one's
 * command in a hash keyed by the action; menu bars are then assembled from those same actions.
 * Whether a command is available is asked when states are refreshed, and again when the action is
 * triggered.
 */
#include "Norvelia/App/ApplicationActions.h"

#include "Norvelia/App/ApplicationMenus.h"
#include "Norvelia/App/EditorWindowOrder.h"
#include "Norvelia/App/VelvaneApplication.h"
#include "Norvelia/Editor/EditorWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace Norvelia {

ApplicationActions::ApplicationActions(VelvaneApplication& application)
    : application(application)
{
    for (const MenuDefinition& definition : applicationMenus()) {
        Menu menu {definition.title, {}};
        for (const MenuRow& row : definition.rows) {
            if (row.isSeparator()) {
                // A null entry keeps the separator's place in the row order; buildMenuBar turns it
                // back into a real separator.
                menu.actions.append(nullptr);
                continue;
            }
            auto* action = new QAction(row.title, this);
            action->setShortcuts(row.shortcuts);
            commands.insert(action, row.command);
            connect(action, &QAction::triggered, this, [this, action] {
                // The target is worked out on triggering, not when the action is built, and
                // availability is asked again because focus or window may have changed since the
                // last refresh. The commands run with pointers from this target, so the check must
                // come first.
                const CommandTarget target = currentTarget();
                const MenuCommand& command = commands[action];
                if (command.isAvailable(target))
                    command.run(target);
            });
            menu.actions.append(action);
        }
        if (!menu.actions.isEmpty())
            builtMenus.append(menu);
    }
    refreshEnabledStates();
}

ApplicationActions::~ApplicationActions() = default;

// Adding an action to a menu does not hand over its ownership: the actions belong to this object
// and outlive a window that closes with its bar.
QMenuBar* ApplicationActions::buildMenuBar(QWidget& window)
{
    auto* bar = new QMenuBar(&window);
    for (const Menu& menu : std::as_const(builtMenus)) {
        QMenu* built = bar->addMenu(menu.title);
        for (QAction* action : menu.actions) {
            if (action)
                built->addAction(action);
            else
                built->addSeparator();
        }
        // States are brought up to date just before a menu opens, so it shows what fits the
        // current focus.
        connect(built, &QMenu::aboutToShow, this, &ApplicationActions::refreshEnabledStates);
    }
    return bar;
}

CommandTarget ApplicationActions::currentTarget() const
{
    // Without a window manager no window is ever made active, though the editor has the keys: the front
    // editor is then the one the author works in.
    QWidget* active = QApplication::activeWindow();
    // When another kind of window is active, such as a dialog, the cast gives null and commands
    // that need an editor window become unavailable; the front editor is not used in its place.
    EditorWindow* window = active ? qobject_cast<EditorWindow*>(active) : application.windowOrder().frontEditorWindow();
    return {application, window, QApplication::focusWidget()};
}

void ApplicationActions::refreshEnabledStates()
{
    const CommandTarget target = currentTarget();
    for (auto command = commands.cbegin(); command != commands.cend(); ++command)
        command.key()->setEnabled(command.value().isAvailable(target));
}

}
