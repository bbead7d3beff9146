#pragma once

#include "Norvelia/Kit/Timings.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace Norvelia {

class Clock;
class Timer;

// Fades the marker bar and the footer while the author types, so the page is all they see: a pause after
// an edit dims them, and a longer pause after an edit once dimmed brings them back. Nothing fades while
// the window holds its chrome (focus mode or voice writing). Main thread only.
class EditorChromeFade : public QObject {
    Q_OBJECT

public:
    // `holdsChromeProvider` answers whether nothing may fade now.
    EditorChromeFade(QWidget& markerBar, QWidget& footer, Clock& clock, const Timings& timings,
        std::function<bool()> holdsChromeProvider, QObject* parent = nullptr);
    ~EditorChromeFade() override;

    // An edit: the pause to the next step begins again.
    void scheduleChromeFade();
    // Brings the chrome back at once and drops the pending step.
    void restoreChrome();

private:
    void dimChromeForTyping();
    void setChromeOpacity(qreal markerBarOpacity, qreal footerOpacity);

    QPointer<QWidget> markerBar;
    QPointer<QWidget> footer;
    const Timings timings;
    const std::function<bool()> holdsChromeProvider;
    std::unique_ptr<Timer> typingFadeTimer;
    bool chromeDimmedForTyping = false;
};

}
