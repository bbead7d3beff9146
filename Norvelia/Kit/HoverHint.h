#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Norvelia {

class Clock;
class HoverHintCard;
class Timer;

// The one hover help card of the program: a small floating card with a bold title, an optional key cap
// showing a shortcut and an optional explanation, shown whole. Controls take part through
// installHoverHint; the card appears when the pointer has rested on a control for a moment and goes away
// when the pointer leaves it, on any click or key press anywhere in the program, and on hide() without a
// control. The program makes one, which watches every control given a card, and hands it to the views that
// hide it; one card serves every window, so showing it allocates nothing. Main thread only.
class HoverHint : public QObject {
    Q_OBJECT

public:
    // What one card says.
    struct Spec {
        QString title;
        // Hidden when empty.
        QString detail;
        // The key cap right of the title (made by shortcutText); hidden when empty.
        QString shortcut;
        // Above the control when there is room, else below it.
        bool preferAbove = false;
    };

    // Watches the application's events from now on; needs the application object. The card shows once the
    // pointer has rested on a control for `showDelay` on `clock`, which outlives the card.
    HoverHint(Clock& clock, std::chrono::milliseconds showDelay, QObject* parent = nullptr);
    ~HoverHint() override;

    // Schedules the card for `anchor` after showDelay, replacing any scheduled card. A card shown for another
    // control stays until this one shows.
    void show(QWidget* anchor, const Spec& spec);
    // Hides the card and drops a scheduled one, unless `anchor` is given and another control owns the card.
    void hide(QWidget* anchor = nullptr);

    // The control the card belongs to (scheduled or shown), if any.
    QWidget* anchor() const { return anchorWidget; }
    bool isScheduled() const;
    bool isCardVisible() const;
    // The card's widget: a top-level tool window that never takes focus or clicks.
    QWidget* cardWidget() const;

signals:
    // The card came up for `anchor`.
    void cardShown(QWidget* anchor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present();
    // The pointer entered, left or lost a control that has a card.
    void watchControl(QWidget* control, QEvent::Type type);

    HoverHintCard* card = nullptr;
    const std::chrono::milliseconds showDelay;
    const std::unique_ptr<Timer> pendingShow;
    QPointer<QWidget> anchorWidget;
    Spec pendingSpec;
};

// Gives `target` a hover card: `provider` is asked for the card each time the pointer enters it (so the card
// reflects the state of that moment); none shows nothing. Installing again on the same control replaces the
// provider. The card shows only for controls of the active window, and only where the program made a
// HoverHint.
void installHoverHint(QWidget* target, std::function<std::optional<HoverHint::Spec>()> provider);

}
