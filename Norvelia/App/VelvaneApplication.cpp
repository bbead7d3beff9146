/*
 * Builds the long-lived parts of the program, wires them together and runs them from launch to
 * end. Files and links from the first launch and from later ones go through the same openFile and
 * handleUrls, and the controller asks for windows through windowsNeeded, which makeWindows
 * answers. Quitting and closing the last manuscript both end in endProgram, which emits
 * programEnded once. The parts hold references to one another, so the order of the members in the
 * class and the steps of the destructor matter.
 */
#include "Norvelia/App/VelvaneApplication.h"

#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Norvelia/App/ApplicationActions.h"
#include "Norvelia/App/ApplicationPrompter.h"
#include "Norvelia/App/EditorWindowOrder.h"
#include "Norvelia/App/LegalNoticeWindow.h"
#include "Norvelia/App/OnboardingWindow.h"
#include "Norvelia/App/UpdateChecker.h"
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Document/ScriptEntityStore.h"
#include "Norvelia/Editor/EditorDialogs.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Kit/AfterFirstPaint.h"
#include "Norvelia/Kit/AppearanceMonitor.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/MemoryRelease.h"
#include "Norvelia/View/IdleWork.h"
#include "Norvelia/Voice/VoicePresetStore.h"
#include "Norvelia/Voice/WhisperOfflineManager.h"

#include <QApplication>

#include <typeinfo>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

// The parameter is moved into the member first, so the later initializers read this->services; the
// bare name would mean the emptied parameter. The members are built in the order of their
// declaration: the clock and settings come before what uses them, and the controller before the
// window order that refers to it.
VelvaneApplication::VelvaneApplication(ApplicationServices services, QObject* parent)
    : QObject(parent)
    , services(std::move(services))
    , idleTurns(std::make_unique<IdleTurns>(*this->services.clock))
    , memoryRelease(std::make_unique<MemoryRelease>())
    , appearance(std::make_unique<AppearanceMonitor>(this->services.settings))
    , voicePresets(std::make_unique<VoicePresetStore>())
    , offlineVoice(std::make_unique<WhisperOfflineManager>())
    , controller(std::make_unique<DocumentController>(this->services.documentPrompter, this->services.documentServices))
    , editorWindowOrder(std::make_unique<EditorWindowOrder>(*controller))
    , entities(std::make_unique<ScriptEntityStore>(this->services.settings))
    , hoverHint(std::make_unique<HoverHint>(*this->services.clock, this->services.timings.hoverCardDelay))
    , checker(std::make_unique<UpdateChecker>(this->services.prompter, this->services.settings))
    , applicationActions(std::make_unique<ApplicationActions>(*this))
    , capture(std::make_unique<QuickVoiceCaptureController>(
          *this, *this->services.clock, this->services.timings.voiceCaptureDelay, this->services.voiceCapture))
    , launchTimer(this->services.clock->makeTimer(Timer::Kind::singleShot, [this] { finishLaunchAfterDelay(); }))
{
    connect(controller.get(), &DocumentController::windowsNeeded, this, &VelvaneApplication::makeWindows);
    // The document layer decides when the program ends, after its review of unsaved manuscripts.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The window order is brought up to date first, because the actions ask it for the front
    // window.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        editorWindowOrder->noteActiveWindow();
        applicationActions->refreshEnabledStates();
    });
}

VelvaneApplication::~VelvaneApplication()
{
    // A copy of the list, so that closing a document cannot disturb the loop. The closings queue
    // quitWhenNoDocumentIsLeft, but those calls are discarded with this object, so tearing down
    // does not emit programEnded through them.
    const QList<ManuscriptDocument*> open = controller->documents();
    for (ManuscriptDocument* document : open)
        document->close();
    // The pointer is null when the window was never made or is already gone, and deleting null
    // does nothing.
    delete legalWindow.data();
    if (OnboardingWindow* onboarding = OnboardingWindow::current())
        onboarding->deleteLater();
    // The closed windows go now, while everything they point to still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void VelvaneApplication::launch(const LaunchRequest& request)
{
    // The session starts before anything that can fail, as the very next step may write to the run
    // log.
    services.diagnostics->startSession(u"Linux"_s);
    // A recovery copy cut short by a crash or a kill leaves its temporary file, which nothing else removes.
    try {
        // A failed clean-up is only logged: it must not keep the author from the manuscripts.
        services.documentServices->drafts.removeLeftoverTemporaries();
    } catch (const Error& error) {
        services.diagnostics->logError(u"APP"_s, u"removeLeftoverTemporaries"_s, error);
    }
    for (const QString& file : request.files)
        openFile(file);
    handleUrls(request.urls);
    // Asked after the files have been tried, so a launch whose files all fail to open still ends
    // with an untitled manuscript.
    if (controller->documents().isEmpty())
        openUntitledFile();
    // The tray item draws its glyph and may ask the desktop over D-Bus: the first window does not wait for it.
    runAfterFirstPaint(*this, [this] { capture->installStatusItem(); });
    launchTimer->start(services.timings.deferredLaunchDelay);
}

void VelvaneApplication::finishLaunchAfterDelay()
{
    // Where nothing has been painted yet, the tray item does not wait for it any longer.
    capture->installStatusItem();
    // The welcome window needs both the service's switch and an unset "seen" flag.
    if (services.showsOnboarding && !services.settings.flag(Settings::onboardingSeenKey))
        showOnboarding();
    // The check is silent and runs on in the background, so launchFinished does not mean that it
    // has ended.
    if (services.checksForUpdates)
        checker->check(false);
    emit launchFinished();
}

void VelvaneApplication::handleRequest(const LaunchRequest& request)
{
    if (request.isEmpty()) {
        reopen();
        return;
    }
    for (const QString& file : request.files)
        openFile(file);
    handleUrls(request.urls);
}

void VelvaneApplication::handleUrls(const QList<QUrl>& urls)
{
    // One matching link is enough, and the capture is started once: three such links in a request
    // do not start it three times.
    if (std::any_of(urls.cbegin(), urls.cend(), isNorveliaUrl))
        handleUrl();
}

void VelvaneApplication::handleUrl()
{
    capture->triggerVoiceCapture();
}

bool VelvaneApplication::reopen()
{
    // When no window can be brought forward but documents are open, the answer is still true and
    // no extra manuscript is made. Only an empty controller leads to a new one.
    if (editorWindowOrder->bringFrontWindowForward())
        return true;
    if (!controller->documents().isEmpty())
        return true;
    return openUntitledFile();
}

bool VelvaneApplication::openUntitledFile()
{
    return openUntitledManuscript(u"APP"_s, u"openUntitledDocument"_s) != nullptr;
}

ManuscriptDocument* VelvaneApplication::openUntitledManuscript(const QString& category, const QString& context)
{
    try {
        // The controller returns a reference, so the pointer is null only after a failure. The
        // argument true shows the manuscript at once, while makeUntitledManuscript passes false.
        return &controller->openUntitledDocument(true);
    } catch (const std::exception& error) {
        reportFailure(category, context, error);
        return nullptr;
    }
}

// Nothing is caught here, unlike in openUntitledManuscript: a failure goes to the command that
// called, which has to report it.
ManuscriptDocument& VelvaneApplication::makeUntitledManuscript()
{
    return controller->openUntitledDocument(false);
}

void VelvaneApplication::showManuscript(ManuscriptDocument& document)
{
    controller->showDocument(document);
}

void VelvaneApplication::openFile(const QString& filePath)
{
    // Caught for each file, so in a request with several files one that fails does not stop the
    // next.
    try {
        controller->openDocument(filePath, true);
    } catch (const Error& error) {
        services.prompter->presentError(error);
    }
}

void VelvaneApplication::makeWindows(ManuscriptDocument& document)
{
    // The editor window gets references to the shared parts, which therefore have to outlive it;
    // the destructor sees to that. The dialogs are made anew for each window. Voice services come
    // from the supplied factory when there is one, else from the standard set on the shared
    // offline manager.
    auto* window = new EditorWindow(document,
        {*controller, *entities, *voicePresets, *hoverHint, *idleTurns, *memoryRelease, *services.diagnostics, services.library.get(),
            std::make_shared<EditorDialogs>(), services.clock, services.timings,
            services.voiceServices ? services.voiceServices()
                                   : VoiceDictationServices::standard(QLocale(u"zh-CN"_s), *offlineVoice, services.clock)});
    document.addWindow(*window);
    window->setMenuBar(applicationActions->buildMenuBar(*window));
    connect(window, &EditorWindow::updateCheckRequested, this, &VelvaneApplication::checkForUpdates);
    // Queued, so that the count of remaining documents is taken on a later turn of the event loop
    // and not in the middle of the closing.
    connect(&document, &ManuscriptDocument::closed, this, &VelvaneApplication::quitWhenNoDocumentIsLeft,
        Qt::QueuedConnection);
}

void VelvaneApplication::quit()
{
    // The answer may come after this object is gone, hence the QPointer. A cancelled review
    // answers false and leaves the program running. A full close ends it even when a tray item
    // would otherwise keep it alive.
    controller->closeAllDocuments([self = QPointer(this)](bool closed) {
        if (self && closed)
            self->endProgram();
    });
}

void VelvaneApplication::quitWhenNoDocumentIsLeft()
{
    // Refreshed before the test, since the program may run on without a document and its menus
    // have to reflect that.
    applicationActions->refreshEnabledStates();
    if (controller->documents().isEmpty() && !keepsRunningWithoutWindows)
        endProgram();
}

void VelvaneApplication::endProgram()
{
    // Quitting closes every document, so both the callback of quit and the queued check after the
    // last closing can arrive here. The flag lets only the first one emit, and it is set before
    // the signal in case a receiver leads back here.
    if (isQuitting)
        return;
    isQuitting = true;
    emit programEnded();
}

void VelvaneApplication::reportFailure(const QString& category, const QString& context, const std::exception& error)
{
    // An Error is shown as it is. Any other exception is logged in its own form and then wrapped
    // for display, with its type name as the domain, 0 as the code and its what() text as the
    // description. In both cases the log entry is written before the message is shown.
    if (const auto* known = dynamic_cast<const Error*>(&error)) {
        services.diagnostics->logError(category, context, *known);
        services.prompter->presentError(*known);
        return;
    }
    services.diagnostics->logError(category, context, error);
    services.prompter->presentError(Error(QString::fromLatin1(typeid(error).name()), 0, QString::fromUtf8(error.what())));
}

void VelvaneApplication::runReporting(
    const QString& category, const QString& context, const std::function<void()>& command)
{
    // The failure ends here and the caller is not told of it, so a command must not rely on steps
    // placed after this call being skipped.
    try {
        command();
    } catch (const std::exception& error) {
        reportFailure(category, context, error);
    }
}

}
