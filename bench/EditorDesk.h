#pragma once

// The editors a benchmark session works in, shown at once and settled before the session starts, so that no
// contestant's background work falls into another's turn: editor windows (the whole text in the view,
// indexed, styled and laid out) and bare Qt editors of the window's text view's size (the whole text laid
// out), each with the caret in a middle line. The windows close with the desk.

#include "PaintClock.h"
#include "TypingSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QSize>
#include <QString>
#include <QTextDocument>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace Norvelia {
class EditorWindow;
}

class EditorDesk {
public:
    // How long an editor is left to itself after it is shown or made active.
    static constexpr std::chrono::milliseconds settleTime {250};
    // What a window made active is given before its turn, for the repaints of the focus change.
    static constexpr std::chrono::milliseconds activationTime {50};

    EditorDesk() = default;
    EditorDesk(const EditorDesk&) = delete;
    EditorDesk& operator=(const EditorDesk&) = delete;
    ~EditorDesk();

    Norvelia::EditorWindow& window(const QString& text);

    // A QTextEdit or QPlainTextEdit.
    template <typename Edit>
    Edit& bareEdit(const QString& text)
    {
        auto edit = std::make_unique<Edit>();
        edit->resize(textViewSize());
        edit->show();
        edit->setPlainText(text);
        benchmark::DoNotOptimize(edit->document()->documentLayout()->documentSize());
        TypingSupport::putCaret(*edit, TypingSupport::middleLineCaret(text));
        idle(settleTime);
        Edit& shown = *edit;
        bareEdits.push_back(std::move(edit));
        return shown;
    }

    // The size of the editor window's text view.
    static QSize textViewSize();

    // Makes the editor's window the active one with the focus in the editor, and lets it settle (and on
    // until `isAtRest` holds, when given): what a window that becomes active repaints falls before a turn.
    static void makeActive(QWidget& edit, const std::function<bool()>& isAtRest);

private:
    std::vector<Norvelia::EditorWindow*> windows;
    std::vector<std::unique_ptr<QWidget>> bareEdits;
};
