#pragma once

#include "Norvelia/App/ApplicationServices.h"
#include "Norvelia/App/LaunchRequest.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

namespace Norvelia {

class ApplicationActions;
class AppearanceMonitor;
class DocumentController;
class EditorWindow;
class EditorWindowOrder;
class HoverHint;
class IdleTurns;
class LegalNoticeWindow;
class ManuscriptDocument;
class MemoryRelease;
class ScriptEntityStore;
class UpdateChecker;
class VoicePresetStore;
class WhisperOfflineManager;

// The application as a whole: it owns the document controller, the tagged entities, the hover card, the order
// of the editor windows and the one set of application actions, and hands each editor window what it uses. It
// runs the launch (run log, autosave delay, the first documents, the quick capture's tray item once the first
// window is painted, then the welcome window and a silent update check a moment later), opens what a second
// launch hands over, starts the quick voice capture for "norvelia:" links, and runs the application commands
// of the menus. Commands that create or open a manuscript, and the diagnostics export, write a failure to the
// run log and then show it. Closing the last manuscript ends the program (programEnded) unless a tray item
// keeps it running. Main thread only.
class VelvaneApplication : public QObject {
    Q_OBJECT

public:
    explicit VelvaneApplication(ApplicationServices services, QObject* parent = nullptr);
    ~VelvaneApplication() override;

    // The launch: starts the run log's session, opens the request's files and links (or one untitled
    // manuscript when that leaves none open), puts up the tray item after the first paint, and schedules the
    // welcome window and the silent update check.
    void launch(const LaunchRequest& request);
    // A later launch's request: its files and links, or the re-open rule when it has neither.
    void handleRequest(const LaunchRequest& request);
    // "norvelia:" links among the URLs (several count once); other schemes are ignored.
    void handleUrls(const QList<QUrl>& urls);
    // A "norvelia:" link: the quick voice capture. The rest of the link means nothing.
    void handleUrl();
    // A launch without files while the program runs: brings the front window forward, or opens an untitled
    // manuscript when there is no document. Answers whether a window is there for the author.
    bool reopen();

    // Opens and shows a new untitled manuscript; a failure is logged and shown, and answered false.
    bool openUntitledFile();
    // Opens and shows a new untitled manuscript; a failure is logged at "ERROR/" + category with the context
    // and shown, and answered with none.
    ManuscriptDocument* openUntitledManuscript(const QString& category, const QString& context);
    // A new untitled manuscript without a window, for a command that fills it before showing it.
    ManuscriptDocument& makeUntitledManuscript();
    // Shows the manuscript in its window.
    void showManuscript(ManuscriptDocument& document);

    // While set (by the tray item), closing the last window leaves the program running.
    bool keepsRunningWithoutWindows = false;

    DocumentController& documents() const { return *controller; }
    ApplicationActions& actions() const { return *applicationActions; }
    EditorWindowOrder& windowOrder() const { return *editorWindowOrder; }
    LegalNoticeWindow* legalNoticeWindow() const;
    QuickVoiceCaptureController& voiceCapture() const { return *capture; }

    // The commands of the menus.
    void newDocument();
    void newNote();
    void openDocuments();
    void openUsageTemplate();
    void openSample();
    void recoverDraft();
    void showLegalNotices();
    void openOfficialChannel();
    void exportDiagnostics();
    void showKeys();
    void showAbout();
    void showOnboarding();
    void checkForUpdates();
    // The voice idea (Ctrl+Shift+R): the quick voice capture, with or without a window.
    void triggerVoiceIdea();
    // Reviews every unsaved manuscript, closes them all and ends the program; stays when the author cancels.
    void quit();

    // The opening of a file the author asked for; a failure is shown (not logged).
    void openFile(const QString& filePath);
    void saveDocument(EditorWindow& window);
    void saveDocumentAs(EditorWindow& window);

signals:
    // The step a moment after the launch has run: the tray item, the welcome window and the update check
    // are up or started where they are due.
    void launchFinished();
    // The last manuscript has closed (with no tray item keeping the program) or the author quit: the event
    // loop ends. Emitted once.
    void programEnded();

private:
    void makeWindows(ManuscriptDocument& document);
    void finishLaunchAfterDelay();
    void quitWhenNoDocumentIsLeft();
    void endProgram();
    // Logs the failure at "ERROR/" + category with the context, then shows it.
    void reportFailure(const QString& category, const QString& context, const std::exception& error);
    // Runs a command; an error it throws is reported with the context.
    void runReporting(const QString& category, const QString& context, const std::function<void()>& command);
    // Makes an untitled manuscript, lets `prepare` fill it and shows it; throws what `prepare` throws, and
    // the half-made manuscript is closed then.
    void createManuscript(const std::function<void(ManuscriptDocument&)>& prepare);
    void openNewManuscript(const QString& context, const std::function<void(ManuscriptDocument&)>& prepare);

    ApplicationServices services;
    // The main thread's idle turns, timed on the services' clock, for every window's pages.
    std::unique_ptr<IdleTurns> idleTurns;
    // Gives the memory of a closed long manuscript back to the system.
    std::unique_ptr<MemoryRelease> memoryRelease;
    // Sets the application palette of the appearance before any window is made, and keeps it until the end.
    std::unique_ptr<AppearanceMonitor> appearance;
    // The program's voice preset store and offline speech manager, shared by every window.
    std::unique_ptr<VoicePresetStore> voicePresets;
    std::unique_ptr<WhisperOfflineManager> offlineVoice;
    std::unique_ptr<DocumentController> controller;
    // Made before the actions, which ask for the front window as soon as they exist.
    std::unique_ptr<EditorWindowOrder> editorWindowOrder;
    std::unique_ptr<ScriptEntityStore> entities;
    std::unique_ptr<HoverHint> hoverHint;
    std::unique_ptr<UpdateChecker> checker;
    std::unique_ptr<ApplicationActions> applicationActions;
    std::unique_ptr<QuickVoiceCaptureController> capture;
    QPointer<LegalNoticeWindow> legalWindow;
    const std::unique_ptr<Timer> launchTimer;
    bool isQuitting = false;
};

}
