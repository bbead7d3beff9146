/*
 * Shows the slot configuration panel in a frameless tool window beside an anchor widget. The
 * static present() builds the window and its panel, places the window and shows it; the
 * constructor is private, so this is the way in. From then on each resize places it again, and an
 * event filter on the whole application closes it on a press outside. The anchor is held in a
 * QPointer, so it may be destroyed while the window is open.
 */
#include "Norvelia/Voice/VoiceConfigPopover.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Voice/VoiceSlotConfigViewController.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// The gap between the panel and its anchor.
constexpr int anchorGap = 6;

}

VoiceConfigPopover::VoiceConfigPopover(QWidget* anchor)
    : QDialog(anchor ? anchor->window() : nullptr, Qt::Tool | Qt::FramelessWindowHint)
    , anchor(anchor)
{
    setObjectName(u"voiceConfigPopover"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // A press outside the window is delivered to some other widget, so only a filter on the
    // application object sees it. Qt drops the filter when this object is destroyed.
    qApp->installEventFilter(this);
}

VoiceConfigPopover* VoiceConfigPopover::present(QWidget* anchor, const QList<VoiceSlot>& storedSlots,
    const QStringList& knownCharacters, WhisperOfflineManager& manager)
{
    auto* popover = new VoiceConfigPopover(anchor);
    popover->panel = new VoiceSlotConfigViewController(storedSlots, knownCharacters, manager, popover);
    connect(popover->panel, &VoiceSlotConfigViewController::onClose, popover, &QWidget::close);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(1, 1, 1, 1);
    // The window takes the panel's size whenever the panel refits.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(popover->panel);
    popover->placeNextToAnchor();
    popover->show();
    popover->activateWindow();
    return popover;
}

void VoiceConfigPopover::placeNextToAnchor()
{
    if (!anchor)
        return;
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QSize size = sizeHint();
    // Centred above the anchor: a 40 wide anchor at x 100 has its centre at 119, so a 300 wide
    // panel starts at -31, which the clamp below moves to the screen's left edge.
    QPoint origin(anchorRect.center().x() - size.width() / 2, anchorRect.top() - anchorGap - size.height());
    if (const QScreen* screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        if (origin.y() < available.top())
            origin.setY(anchorRect.bottom() + anchorGap);
        // std::clamp needs a lower bound no greater than the upper one; the inner max keeps that
        // true for a panel larger than the screen, which then starts at the left or top edge.
        origin.setX(std::clamp(origin.x(), available.left(), std::max(available.left(), available.right() - size.width())));
        origin.setY(std::clamp(origin.y(), available.top(), std::max(available.top(), available.bottom() - size.height())));
    }
    move(origin);
}

void VoiceConfigPopover::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A taller or shorter panel stays beside the anchor.
    placeNextToAnchor();
}

bool VoiceConfigPopover::isInside(QWidget* widget) const
{
    // Windows opened from the panel (the file dialog, the lists of the pop-up buttons) have it among their
    // parents.
    for (QWidget* current = widget; current; current = current->parentWidget()) {
        if (current == this)
            return true;
    }
    return false;
}

bool VoiceConfigPopover::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && isVisible()) {
        auto* target = static_cast<QWidget*>(watched);
        const bool isAnchor = anchor && (target == anchor || anchor->isAncestorOf(target));
        // A modal window of the program (the file dialog) keeps the panel open while it runs.
        if (!isInside(target) && !isAnchor && !QApplication::activeModalWidget())
            close();
    }
    // The press is not swallowed, so the click that closes the panel still reaches the widget
    // under it.
    return QDialog::eventFilter(watched, event);
}

void VoiceConfigPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AdaptivePalette::cardColor().in(palette()));
    painter.setPen(QPen(AdaptivePalette::hairlineColor().in(palette()), 1));
    // Half a pixel inwards, the one pixel pen covers whole pixels at the window's edge.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}
