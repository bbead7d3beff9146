#include "Norvelia/Kit/HoverHint.h"

#include "Norvelia/Kit/AppearanceMonitor.h"
#include "Norvelia/Kit/HoverCardPlacement.h"
#include "Norvelia/Kit/HoverHintCard.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>

namespace Norvelia {

namespace {

// Watches one control for the pointer entering and leaving it. Qt sends no enter or leave events to a
// mouse-transparent overlay, so the control itself is watched through this filter.
class HoverHintWatcher : public QObject {
public:
    HoverHintWatcher(QWidget* target, std::function<std::optional<HoverHint::Spec>()> provider)
        : QObject(target)
        , target(target)
        , provider(std::move(provider))
    {
        target->installEventFilter(this);
    }

    void setProvider(std::function<std::optional<HoverHint::Spec>()> newProvider) { provider = std::move(newProvider); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != target)
            return false;
        switch (event->type()) {
        case QEvent::Enter:
            if (target->window()->isActiveWindow() && provider) {
                if (const std::optional<HoverHint::Spec> spec = provider())
                    HoverHint::shared().show(target, *spec);
            }
            break;
        case QEvent::Leave:
        case QEvent::Hide:
        case QEvent::ParentAboutToChange:
            HoverHint::shared().hide(target);
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* target;
    std::function<std::optional<HoverHint::Spec>()> provider;
};

}

HoverHint& HoverHint::shared()
{
    // Lives as long as the application: its card and filter go with the application object.
    static HoverHint* const hint = new HoverHint;
    return *hint;
}

HoverHint::HoverHint()
    : QObject(QCoreApplication::instance())
    , card(new HoverHintCard)
{
    pendingShow.setSingleShot(true);
    pendingShow.setInterval(showDelay);
    connect(&pendingShow, &QTimer::timeout, this, &HoverHint::present);
    // Any click or key in the program dismisses the card and still reaches its target.
    qApp->installEventFilter(this);
}

HoverHint::~HoverHint()
{
    delete card;
}

void HoverHint::show(QWidget* anchor, const Spec& spec)
{
    anchorWidget = anchor;
    pendingSpec = spec;
    pendingShow.start();
}

void HoverHint::hide(QWidget* anchor)
{
    if (anchor && anchorWidget && anchor != anchorWidget)
        return;
    pendingShow.stop();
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
    QWidget* anchor = anchorWidget;
    if (!anchor || !anchor->isVisible() || !anchor->window()->isVisible())
        return;
    card->fill(pendingSpec, AppearanceMonitor::shared().appearance());
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    std::optional<QRect> area;
    if (screen)
        area = screen->availableGeometry();
    card->setGeometry(hoverCardPlacement(anchorRect, card->size(), pendingSpec.preferAbove, area));
    card->show();
    card->raise();
    emit cardShown(anchor);
}

bool HoverHint::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        if (anchorWidget || card->isVisible())
            hide();
        break;
    default:
        break;
    }
    return false;
}

void installHoverHint(QWidget* target, std::function<std::optional<HoverHint::Spec>()> provider)
{
    if (!target)
        return;
    for (QObject* child : target->children()) {
        if (auto* watcher = dynamic_cast<HoverHintWatcher*>(child)) {
            watcher->setProvider(std::move(provider));
            return;
        }
    }
    new HoverHintWatcher(target, std::move(provider));
}

}
