/*
 * Prepares editors for timing by letting the work that showing, caret moves and activation cause
 * run out first. A new window settles twice, after opening and after its caret is placed, and is
 * then kept for closing by the destructor.
 */
#include "EditorDesk.h"

#include "EditorSession.h"

#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/View/ScriptTextView.h"

using namespace Norvelia;

EditorDesk::~EditorDesk()
{
    for (EditorWindow* window : windows)
        EditorSession::closeWindow(*window);
}

EditorWindow& EditorDesk::window(const QString& text)
{
    EditorWindow& window = EditorSession::openWindow(text);
    const auto isSettled = [&window] { return EditorSession::isSettled(window); };
    idle(settleTime, isSettled);
    ScriptTextView& view = *window.textView();
    TypingSupport::putCaret(view, TypingSupport::middleLineCaret(view.toRawText()));
    idle(settleTime, isSettled);
    windows.push_back(&window);
    return window;
}

QSize EditorDesk::textViewSize()
{
    // Measured once on a short throwaway window, then reused for every bare editor.
    static const QSize size = [] {
        EditorWindow& window = EditorSession::openWindow(QString(4000, u'字'));
        const QSize viewSize = window.textView()->size();
        EditorSession::closeWindow(window);
        return viewSize;
    }();
    return size;
}

void EditorDesk::makeActive(QWidget& edit, const std::function<bool()>& isAtRest)
{
    edit.window()->activateWindow();
    edit.setFocus();
    idle(activationTime, isAtRest);
}
