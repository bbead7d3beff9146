/*
 * Shows one shared help card for whichever control the pointer has entered. An event filter on the
 * application sees enter, leave, hide and reparent events, looks up the provider stored among the
 * control's children, and on entry asks it for a spec. show() keeps the anchor and spec and starts
 * the timer; present() runs when the timer fires, fills the card, places it and shows it. hide()
 * undoes either stage. The anchor stays set after the card is up, so it covers both a scheduled
 * and a shown card.
 */
#include "Norvelia/Kit/HoverHint.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/Clock.h"
#include "Norvelia/Kit/HoverCardPlacement.h"
#include "Norvelia/Kit/HoverHintCard.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>

namespace Norvelia {

namespace {

using SpecProvider = std::function<std::optional<HoverHint::Spec>()>;

// The card provider of one control, kept as the control's child so it goes with it. The hover hint watches
// the controls that have one.
class HoverHintProvider : public QObject {
public:
    HoverHintProvider(QWidget* target, SpecProvider provider)
        : QObject(target)
        , provider(std::move(provider))
    {
    }

    SpecProvider provider;
};

// Looks only at direct children, where the provider's constructor puts it. The class has no
// Q_OBJECT, so dynamic_cast tells it apart where qobject_cast could not. Null means the control
// takes no part.
HoverHintProvider* providerOf(const QObject& control)
{
    for (QObject* child : control.children()) {
        if (auto* provider = dynamic_cast<HoverHintProvider*>(child))
            return provider;
    }
    return nullptr;
}

}

HoverHint::HoverHint(Clock& clock, std::chrono::milliseconds showDelay, QObject* parent)
    : QObject(parent)
    , card(new HoverHintCard)
    , showDelay(showDelay)
    , pendingShow(clock.makeTimer(Timer::Kind::singleShot, [this] { present(); }))
{
    // Any click or key in the program dismisses the card and still reaches its target. Qt sends no enter or
    // leave events to a mouse-transparent overlay, so the controls themselves are watched here as well.
    qApp->installEventFilter(this);
}

HoverHint::~HoverHint()
{
    delete card;
}

bool HoverHint::isScheduled() const
{
    return pendingShow->isActive();
}

void HoverHint::show(QWidget* anchor, const Spec& spec)
{
    anchorWidget = anchor;
    pendingSpec = spec;
    pendingShow->start(showDelay);
}

void HoverHint::hide(QWidget* anchor)
{
    // With the pointer moving from A to B, a Leave or Hide of A that comes after show(B) must not
    // cancel B's card.
    if (anchor && anchorWidget && anchor != anchorWidget)
        return;
    pendingShow->stop();
    anchorWidget.clear();
    card->hide();
}

bool HoverHint::isCardVisible() const
{
    return card->isVisible();
}

QWidget* HoverHint::cardWidget() const
{
    return card;
}

void HoverHint::present()
{
    // A QPointer reads null once its control is deleted, which can happen during the delay.
    QWidget* anchor = anchorWidget;
    if (!anchor || !anchor->isVisible() || !anchor->window()->isVisible())
        return;
    card->fill(pendingSpec, appearanceShownBy(anchor->palette()));
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    std::optional<QRect> area;
    if (screen)
        area = screen->availableGeometry();
    // Needs the size that fill() has just given the card.
    card->setGeometry(hoverCardPlacement(anchorRect, card->size(), pendingSpec.preferAbove, area));
    card->show();
    card->raise();
    emit cardShown(anchor);
}

bool HoverHint::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        if (anchorWidget || card->isVisible())
            hide();
        break;
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::ParentAboutToChange:
        // The application filter also sees events of plain QObjects and windows, for which the
        // cast would be invalid.
        if (watched->isWidgetType())
            watchControl(static_cast<QWidget*>(watched), event->type());
        break;
    default:
        break;
    }
    return false;
}

void HoverHint::watchControl(QWidget* control, QEvent::Type type)
{
    const HoverHintProvider* provider = providerOf(*control);
    if (!provider)
        return;
    if (type != QEvent::Enter) {
        hide(control);
        return;
    }
    if (control->window()->isActiveWindow() && provider->provider) {
        if (const std::optional<Spec> spec = provider->provider())
            show(control, *spec);
    }
}

void installHoverHint(QWidget* target, std::function<std::optional<HoverHint::Spec>()> provider)
{
    if (!target)
        return;
    if (HoverHintProvider* installed = providerOf(*target)) {
        installed->provider = std::move(provider);
        return;
    }
    new HoverHintProvider(target, std::move(provider));
}

}
