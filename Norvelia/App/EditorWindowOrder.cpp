/*
 * Keeps a list of editor windows by last activation and picks from it the one a command should act
 * on. The list holds guarded pointers, so a destroyed window turns null instead of dangling, and
 * lookups skip entries that are null or hidden.
 */
#include "Norvelia/App/EditorWindowOrder.h"

#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Editor/EditorWindow.h"

#include <QApplication>

namespace Norvelia {

EditorWindowOrder::EditorWindowOrder(const DocumentController& documents)
    : documents(documents)
{
}

void EditorWindowOrder::noteActiveWindow()
{
    auto* active = qobject_cast<EditorWindow*>(QApplication::activeWindow());
    if (!active)
        return;
    // Removing the window before it is prepended keeps each one listed once: with A, B, C and C
    // active, the list becomes C, A, B.
    activationOrder.removeIf([active](const QPointer<EditorWindow>& window) { return !window || window == active; });
    activationOrder.prepend(active);
}

EditorWindow* EditorWindowOrder::frontEditorWindow() const
{
    if (auto* active = qobject_cast<EditorWindow*>(QApplication::activeWindow()))
        return active;
    for (const QPointer<EditorWindow>& window : activationOrder) {
        if (window && window->isVisible())
            return window;
    }
    for (ManuscriptDocument* document : documents.documents()) {
        for (DocumentWindowHost* host : document->windows()) {
            auto* window = dynamic_cast<EditorWindow*>(host);
            if (window && window->isVisible())
                return window;
        }
    }
    return nullptr;
}

bool EditorWindowOrder::bringFrontWindowForward() const
{
    EditorWindow* window = frontEditorWindow();
    if (!window)
        return false;
    bringWindowForward(*window);
    return true;
}

void EditorWindowOrder::bringWindowForward(EditorWindow& window)
{
    // Qt counts a minimised window as visible, so frontEditorWindow can return one.
    if (window.isMinimized())
        window.showNormal();
    window.showDocumentWindow();
}

}
