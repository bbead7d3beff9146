#pragma once

// Editor windows as the program shows them, for the benchmarks: each of a manuscript file written into a
// temporary home folder and opened by a document controller whose questions nobody answers.

#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QSize>
#include <QString>

#include <memory>

namespace Norvelia {
class Clock;
class EditorWindow;
class IdleTurns;
}

namespace EditorSession {

// Before the application is made: the home, data, config and cache folders become a temporary folder, so
// recovery copies and settings never reach the user's.
void useTemporaryHome();
// After the application is made: the controller that opens the documents, to be kept while windows are opened.
// The application's font is set as the program sets it, for the bare editors as for the editor window.
[[nodiscard]] std::unique_ptr<Norvelia::DocumentController> startDocuments();

// The benchmarks' clock and idle turns: the steady clock, as the program has them.
Norvelia::Clock& clock();
Norvelia::IdleTurns& idleTurns();

// A script view in the benchmarks' idle turns, made without arguments as the bare Qt contestants are.
class ScriptView : public Norvelia::ScriptTextView {
public:
    ScriptView()
        : ScriptTextView(idleTurns())
    {
    }
};

// The size the benchmarks show the editor window at.
inline constexpr QSize windowSize {1160, 720};

// Writes the text into a new manuscript file of the temporary home folder: its path.
QString writeManuscript(const QString& text);
// An editor window of the text, shown at windowSize, as the program first shows it: its index not yet applied.
Norvelia::EditorWindow& showWindow(const QString& text);
// The same for a manuscript file already written.
Norvelia::EditorWindow& showFileWindow(const QString& path);
// An editor window of the text, shown at windowSize and active, the caret in its text view
// and the index of the text applied: the state an author types in.
Norvelia::EditorWindow& openWindow(const QString& text);
// Closes the window with its document, dropping the changes, and lets the window go.
void closeWindow(Norvelia::EditorWindow& window);
// Runs the event loop until the index of the window's current text is applied.
void waitForIndex(const Norvelia::EditorWindow& window);
// Whether the whole text is in the window's view, its index applied, styled and laid out: nothing waits.
bool isSettled(const Norvelia::EditorWindow& window);

}
