/*
 * Opens editor windows on manuscripts written to a temporary folder and runs the event loop until
 * they reach a known state. Text goes into a numbered file, the document controller opens that
 * file, and a new window is shown for the resulting document. The windows share one controller,
 * clock and set of stores, held in function-local statics. startDocuments must run before a window
 * is shown, because the controller pointer is null until then.
 */
#include "EditorSession.h"

#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Norvelia/Document/DocumentPrompter.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Document/ScriptEntityStore.h"
#include "Norvelia/Editor/EditorPrompter.h"
#include "Norvelia/Kit/Clock.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/MemoryRelease.h"
#include "Norvelia/Kit/Timings.h"
#include "Norvelia/View/IdleWork.h"
#include "Norvelia/Voice/VoicePresetStore.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/View/ScriptDocumentLayout.h"
#include "Norvelia/View/ScriptTextDocument.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace EditorSession {

namespace {

// Each question is answered at once without a dialog, so no modal loop can stall a measured run.
class SilentDocumentPrompter final : public DocumentPrompter {
public:
    std::optional<QString> chooseSaveLocation(ManuscriptDocument&) override { return std::nullopt; }
    ReviewChoice reviewUnsavedChanges(ManuscriptDocument&) override { return ReviewChoice::dontSave; }
    void presentSaveError(ManuscriptDocument&, const Error&) override { }
    void resolveOutsideChange(ManuscriptDocument&, OutsideChangeAnswer answer) override
    {
        answer(OutsideChangeChoice::decideLater);
    }
    void presentReloadError(ManuscriptDocument&, const Error&) override { }
};

class SilentEditorPrompter final : public EditorPrompter {
public:
    std::optional<QString> chooseExportPath(QWidget&, const SaveRequest&) override { return std::nullopt; }
    void presentError(QWidget&, const Error&) override { }
};

// Made at the first call and removed with its files when statics are destroyed at exit.
QTemporaryDir& homeFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// The controller that startDocuments made; every window of the session opens its document with it.
DocumentController*& sessionDocuments()
{
    static DocumentController* controller = nullptr;
    return controller;
}

std::shared_ptr<Clock>& sessionClock()
{
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SteadyClock>());
    return *clock;
}

// The session's stores live as long as the program; they are let go without being destroyed, after the
// application object.
EditorServices sessionServices()
{
    // Static, so each window gets the same four objects, while the prompter below is made anew on
    // every call.
    static auto* entities = new ScriptEntityStore;
    static auto* voicePresets = new VoicePresetStore;
    static auto* hoverHint = new HoverHint(clock(), Timings().hoverCardDelay);
    static auto* memoryRelease = new MemoryRelease;
    return {*sessionDocuments(), *entities, *voicePresets, *hoverHint, idleTurns(), *memoryRelease,
        RunDiagnostics::shared(), nullptr,
        std::make_shared<SilentEditorPrompter>(), sessionClock(), {}, std::nullopt};
}

}

Clock& clock()
{
    return *sessionClock();
}

IdleTurns& idleTurns()
{
    static auto* turns = new IdleTurns(clock());
    return *turns;
}

void useTemporaryHome()
{
    // The XDG variables are set as well as HOME, because one already present in the environment
    // would take precedence over the default below HOME.
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
             "XDG_RUNTIME_DIR"})
        qputenv(variable, QFile::encodeName(homeFolder().path()));
}

std::unique_ptr<DocumentController> startDocuments()
{
    ViewFonts::useInterfaceFontForApplication();
    auto controller = std::make_unique<DocumentController>(std::make_shared<SilentDocumentPrompter>());
    // Only the raw pointer is kept here; ownership goes to the caller, and a second call would
    // direct later windows to the new controller.
    sessionDocuments() = controller.get();
    return controller;
}

QString writeManuscript(const QString& text)
{
    // A file of its own per window, so that a document still closing is never the one answered.
    static int written = 0;
    const QString path = homeFolder().filePath(u"季%1.md"_s.arg(++written));
    QFile file(path);
    // Only a negative count is a failure, so an empty text passes with 0 bytes written.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        qFatal("The benchmark's manuscript cannot be written");
    // Flushes the buffered bytes before the path is handed out to be opened.
    file.close();
    return path;
}

EditorWindow& showWindow(const QString& text)
{
    return showFileWindow(writeManuscript(text));
}

EditorWindow& showFileWindow(const QString& path)
{
    ManuscriptDocument& document = sessionDocuments()->openDocument(path, false);
    auto* window = new EditorWindow(document, sessionServices());
    document.addWindow(*window);
    window->resize(windowSize);
    window->show();
    return *window;
}

EditorWindow& openWindow(const QString& text)
{
    EditorWindow* window = &showWindow(text);
    window->activateWindow();
    window->textView()->setFocus();
    waitForIndex(*window);
    return *window;
}

void closeWindow(EditorWindow& window)
{
    window.manuscript()->close();
    // Runs pending deleteLater deletions now, for all objects of this thread, since processEvents
    // alone may leave them queued. Treat the reference as dead afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void waitForIndex(const EditorWindow& window)
{
    // Sleeps until an event arrives instead of spinning, then checks again; an index already
    // current returns without handling any event.
    while (!window.isIndexCurrent())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool isSettled(const EditorWindow& window)
{
    const ScriptTextView& view = *window.textView();
    // The cast gives null for any other layout class, which then counts as having nothing pending.
    const auto* layout = qobject_cast<const ScriptDocumentLayout*>(view.document()->documentLayout());
    return window.isIndexCurrent() && !view.hasPendingStyling() && !view.scriptDocument()->hasPendingText()
        && (!layout || !layout->hasPendingLayout());
}

}
