#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <chrono>
#include <functional>
#include <memory>

namespace Norvelia {

class Clock;
class EditorWindow;
class ManuscriptDocument;
class Timer;
class VelvaneApplication;

// Ctrl+Shift+R, the menu's voice idea, also named in the tray item's tooltip.
QKeySequence voiceCaptureShortcut();

// The quick voice capture: the author catches an idea by speaking, from the tray item, Ctrl+Shift+R, a
// "norvelia:" link (also one a second launch hands over) or the desktop entry's action. Each brings the
// front editor window forward and starts voice writing there with the engine listening; with no editor
// window open it opens an untitled manuscript and starts in its window a moment later, once the window is
// up. A capture while voice writing runs only brings the window forward. The capture keeps no dictation of
// its own: the window's voice writing does the rest. The application owns the one controller. Main thread
// only.
class QuickVoiceCaptureController : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Whether the desktop shows tray items; tests answer for a desktop with a tray.
        std::function<bool()> isSystemTrayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    };

    // `newManuscriptDelay` runs from showing a new manuscript to starting voice writing in its window, on
    // `clock`, which outlives the controller.
    QuickVoiceCaptureController(VelvaneApplication& application, Clock& clock,
        std::chrono::milliseconds newManuscriptDelay, Options options);
    ~QuickVoiceCaptureController() override;

    // Puts up the tray item once, where the desktop has a tray; from then on the program keeps running with
    // no window open, so the item can still start a capture.
    void installStatusItem();
    // The tray item; none before installStatusItem or on a desktop without a tray.
    QSystemTrayIcon* statusItem() const { return trayItem; }

    void triggerVoiceCapture();
    // The delayed step after a new manuscript opened: starts voice writing in its first editor window.
    // Nothing when the document has closed meanwhile or has no editor window.
    void startVoiceWriting(ManuscriptDocument* document);

private:
    // Brings the window forward and enters voice writing with the engine listening, unless it is on.
    static void startIn(EditorWindow& window);

    VelvaneApplication& application;
    const Options options;
    const std::chrono::milliseconds newManuscriptDelay;
    const std::unique_ptr<Timer> newManuscriptTimer;
    // The new manuscript the timer starts voice writing in.
    QPointer<ManuscriptDocument> newManuscript;
    QPointer<QSystemTrayIcon> trayItem;
};

}
