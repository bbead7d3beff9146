/*
 * Paints a voice slot's avatar as a disc inside a fixed square. The constructor decodes the slot's
 * picture once, and paintEvent then chooses between that picture, the initial and the kind's
 * symbol. The three share the circle from contentCircle and the clip set in paintEvent, so they
 * may fill their whole square. Activation shrinks the circle, and with it the initial or symbol,
 * and swaps the hairline for a ring.
 */
#include "Norvelia/Voice/CircularAvatarView.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/Voice/AvatarImagePicker.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace Kestrine;

namespace Norvelia {

namespace {

// Moves each channel the given fraction of the way to the other colour; the result is opaque. A
// channel of 0.5 taken 0.12 toward white gives 0.56, and 0.1 toward black gives 0.45.
QColor blended(const QColor& base, const QColor& toward, qreal fraction)
{
    return QColor::fromRgbF(float(base.redF() + (toward.redF() - base.redF()) * fraction),
        float(base.greenF() + (toward.greenF() - base.greenF()) * fraction),
        float(base.blueF() + (toward.blueF() - base.blueF()) * fraction), 1.0f);
}

}

CircularAvatarView::CircularAvatarView(const VoiceSlot& slot, qint64 fallbackIndex, int diameter, QWidget* parent)
    : QWidget(parent)
    , avatarSlot(slot)
    , fallback(fallbackIndex)
{
    setFixedSize(diameter, diameter);
    if (const std::optional<QByteArray>& data = slot.avatarImageData()) {
        QImage image;
        // Data that cannot be decoded leaves `picture` empty, so painting falls back to the
        // initial or the symbol.
        if (image.loadFromData(*data) && !image.isNull())
            picture = image;
    }
}

void CircularAvatarView::setActive(bool isActive)
{
    if (isActive == active)
        return;
    active = isActive;
    update();
}

QRectF CircularAvatarView::contentCircle() const
{
    // At a diameter of 32 the content is 27 across when active and 30 otherwise. The ring's stroke
    // reaches about 1.55 inwards, so a gap of nearly 1 stays between ring and content.
    const qreal inset = active ? 2.5 : 1.0;
    return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
}

VoiceSymbol CircularAvatarView::kindSymbol(VoiceSlotKind kind)
{
    switch (kind) {
    case VoiceSlotKind::action:
        return VoiceSymbol::walkingFigure;
    case VoiceSlotKind::paren:
        return VoiceSymbol::quoteBubble;
    case VoiceSlotKind::note:
        return VoiceSymbol::noteText;
    // Scene kinds share the film symbol. The character case is there to complete the switch:
    // paintEvent draws an initial for it instead.
    case VoiceSlotKind::sceneOrAction:
    case VoiceSlotKind::scene:
    case VoiceSlotKind::character:
        break;
    }
    return VoiceSymbol::film;
}

void CircularAvatarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle = contentCircle();
    if (active) {
        painter.setPen(QPen(AdaptivePalette::accentColor().in(palette()), 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }

    // The clip is confined to the content by save and restore; left in place, it would also cut
    // the outline drawn afterwards.
    painter.save();
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    if (picture)
        drawAspectFill(painter, *picture, circle);
    else if (avatarSlot.kind() == VoiceSlotKind::character)
        paintInitial(painter, circle);
    else
        paintKindSymbol(painter, circle);
    painter.restore();

    if (!active) {
        painter.setPen(QPen(AdaptivePalette::hairlineColor().in(palette(), 0.7), 0.7));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width, so that the stroke's outer edge meets the circle and
        // covers the rim of the content.
        painter.drawEllipse(circle.adjusted(0.35, 0.35, -0.35, -0.35));
    }
}

void CircularAvatarView::paintInitial(QPainter& painter, const QRectF& circle) const
{
    // The fallback index takes part in both the tone and the initial, so views of the same slot
    // must be given the same index to look alike.
    const QColor base(QRgb(avatarToneRgbHex(avatarSlot.resolvedTone(fallback))));
    QLinearGradient gradient(circle.topLeft(), circle.bottomLeft());
    gradient.setColorAt(0, blended(base, Qt::white, 0.12));
    gradient.setColorAt(1, blended(base, Qt::black, 0.1));
    painter.fillRect(circle, gradient);

    const QFont font = ViewFonts::systemFont(circle.width() * 0.44, QFont::DemiBold);
    const QString initial = avatarSlot.avatarInitial(fallback);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(0.99f, 0.98f, 0.96f, 1.0f));
    const QSizeF textSize(metrics.horizontalAdvance(initial), metrics.height());
    const QPointF origin = circle.center() - QPointF(textSize.width() / 2, textSize.height() / 2);
    // drawText takes the baseline, while `origin` is the text box's top left corner, hence the
    // added ascent. With the centre at 16, a height of 16 and an ascent of 12, the top is 8 and
    // the baseline 20.
    painter.drawText(QPointF(origin.x(), origin.y() + metrics.ascent()), initial);
}

void CircularAvatarView::paintKindSymbol(QPainter& painter, const QRectF& circle) const
{
    painter.fillRect(circle, AdaptivePalette::softFillColor().in(palette()));
    // The same fraction of the circle as the initial's font size, so symbols shrink with the
    // active circle in the same way.
    const qreal side = circle.width() * 0.44;
    QRectF box(0, 0, side, side);
    box.moveCenter(circle.center());
    paintVoiceSymbol(painter, kindSymbol(avatarSlot.kind()), box,
        (active ? AdaptivePalette::accentColor() : AdaptivePalette::secondaryInkColor()).in(palette()));
}

}
