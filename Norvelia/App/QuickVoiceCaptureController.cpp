/*
 * Turns a capture request into voice writing in an editor window. triggerVoiceCapture uses the
 * front window at once; without one it opens a manuscript, remembers it and starts a timer, which
 * calls startVoiceWriting. Both paths end in startIn.
 */
#include "Norvelia/App/QuickVoiceCaptureController.h"

#include "Norvelia/App/EditorWindowOrder.h"
#include "Norvelia/App/VelvaneApplication.h"
#include "Norvelia/App/VoiceCaptureTrayIcon.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Kit/Clock.h"
#include "Norvelia/Kit/ShortcutText.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

QKeySequence voiceCaptureShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
}

// The callback reads newManuscript when the timer fires, so it sees the document remembered by
// then, or null if that one was destroyed during the delay.
QuickVoiceCaptureController::QuickVoiceCaptureController(VelvaneApplication& application, Clock& clock,
    std::chrono::milliseconds newManuscriptDelay, Options options)
    : application(application)
    , options(std::move(options))
    , newManuscriptDelay(newManuscriptDelay)
    , newManuscriptTimer(clock.makeTimer(Timer::Kind::singleShot, [this] { startVoiceWriting(newManuscript); }))
{
}

QuickVoiceCaptureController::~QuickVoiceCaptureController() = default;

void QuickVoiceCaptureController::installStatusItem()
{
    // Without a tray nothing is remembered, so a later call checks again.
    if (trayItem || !options.isSystemTrayAvailable())
        return;
    trayItem = new QSystemTrayIcon(voiceCaptureTrayIcon(), this);
    trayItem->setToolTip(u"诺维澜笺 · 语音记灵感 ("_s + shortcutText(voiceCaptureShortcut()) + u")"_s);
    connect(trayItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click starts a capture; other activations, such as a double click or the
        // context menu request, are ignored.
        if (reason == QSystemTrayIcon::Trigger)
            triggerVoiceCapture();
    });
    trayItem->show();
    application.keepsRunningWithoutWindows = true;
}

void QuickVoiceCaptureController::triggerVoiceCapture()
{
    if (EditorWindow* window = application.windowOrder().frontEditorWindow()) {
        startIn(*window);
        return;
    }
    // A null document means none was opened: no timer starts.
    ManuscriptDocument* document = application.openUntitledManuscript(u"VOICE"_s, u"triggerVoiceCapture"_s);
    if (!document)
        return;
    newManuscript = document;
    newManuscriptTimer->start(newManuscriptDelay);
}

void QuickVoiceCaptureController::startVoiceWriting(ManuscriptDocument* document)
{
    if (!document)
        return;
    for (DocumentWindowHost* host : document->windows()) {
        // A document's hosts need not be editor windows; the cast skips the others, and the first
        // match ends the search.
        if (auto* window = dynamic_cast<EditorWindow*>(host)) {
            startIn(*window);
            return;
        }
    }
}

void QuickVoiceCaptureController::startIn(EditorWindow& window)
{
    EditorWindowOrder::bringWindowForward(window);
    if (!window.isVoiceWritingActive())
        window.enterVoiceWriting(true);
}

}
