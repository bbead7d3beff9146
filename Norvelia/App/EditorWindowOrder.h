#pragma once

#include <QList>
#include <QPointer>

namespace Norvelia {

class DocumentController;
class EditorWindow;

// The order of the editor windows the author worked in, for the commands that act on "the" window: the
// quick capture, the re-open of a second launch, the menus' target when no window is active and the start
// folder of the application's file dialogs. The application notes each change of the active window here.
// Main thread only.
class EditorWindowOrder {
public:
    // `documents` outlives the order; its documents' windows are the last resort of frontEditorWindow.
    explicit EditorWindowOrder(const DocumentController& documents);

    // Puts the active window first when it is an editor window; any other active window changes nothing.
    void noteActiveWindow();

    // The editor window the author works in: the active one, else the one active most recently, else the
    // first shown one; none when no editor window is shown.
    EditorWindow* frontEditorWindow() const;
    // Brings the front editor window forward; false when no editor window is shown.
    bool bringFrontWindowForward() const;
    // Shows the window again when minimised, raises it and gives it the focus.
    static void bringWindowForward(EditorWindow& window);

private:
    const DocumentController& documents;
    // The most recent first; closed windows drop out as others are noted.
    QList<QPointer<EditorWindow>> activationOrder;
};

}
