/*
 * Shows one voice slot as a tile and turns mouse input into signals, changing nothing in the slot
 * itself. The slot, its fallback index and its title are fixed at construction; only the active
 * state and the voice mode change afterwards. The active state is passed on to the avatar and the
 * key cap and also sets the title's weight and colour, while the voice mode affects only the hint
 * and the accessible name. Child positions come from resizeEvent, and the title is painted beneath
 * them.
 */
#include "Norvelia/Voice/AvatarSlotView.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/Voice/AvatarImagePicker.h"
#include "Norvelia/Voice/CircularAvatarView.h"
#include "Norvelia/Voice/KeycapBadgeView.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

constexpr int minimumTileWidth = 44;
constexpr int maximumTileWidth = 58;
// The avatar takes 2 to 34 and the title starts at 37, which leaves 15 for the text. A change to
// the avatar's diameter or the offsets below has to keep this sum.
constexpr int tileHeight = 52;

QString kindPhrase(const VoiceSlot& slot, qint64 fallbackIndex)
{
    if (slot.kind() == VoiceSlotKind::character)
        return slot.displayTitle(fallbackIndex) + u"说话"_s;
    return voiceSlotKindTitle(slot.kind());
}

}

AvatarSlotView::AvatarSlotView(const VoiceSlot& slot, qint64 fallbackIndex, bool isVoiceMode, QWidget* parent)
    : QWidget(parent)
    , tileSlot(slot)
    , fallback(fallbackIndex)
    , titleText(slot.displayTitle(fallbackIndex))
    , avatar(new CircularAvatarView(slot, fallbackIndex, avatarDiameter, this))
    , badge(new KeycapBadgeView(slot.key().isEmpty() ? u"?"_s : slot.key(), this))
    , voiceMode(isVoiceMode)
{
    setObjectName(u"voice.slot."_s + slot.key());
    setFixedHeight(tileHeight);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Needs titleText, which is already set in the initializer list. The size change also brings
    // the resizeEvent that places the avatar and the key cap.
    resize(sizeHint());
    // The hint is read each time the callback runs, so a later updateHint takes effect without
    // installing it again.
    installHoverHint(this, [this] { return std::optional(hint); });
    updateHint();
    applyActiveState();
}

void AvatarSlotView::setActive(bool isActive)
{
    if (isActive == active)
        return;
    active = isActive;
    applyActiveState();
}

void AvatarSlotView::setVoiceMode(bool isVoiceMode)
{
    if (isVoiceMode == voiceMode)
        return;
    voiceMode = isVoiceMode;
    updateHint();
}

void AvatarSlotView::updateHint()
{
    const QString phrase = kindPhrase(tileSlot, fallback);
    if (voiceMode)
        setAccessibleName(u"按 "_s + tileSlot.key() + u" 键或点击："_s + phrase + u"（右键换头像）"_s);
    else
        setAccessibleName(u"点击直接语音写作："_s + phrase + u"（右键换头像）"_s);
    setToolTip({});
    hint = {phrase, voiceMode ? u"点击或按单键切换持续口述 · 右键换头像"_s : u"点击直接进入语音口述 · 右键换头像"_s,
            tileSlot.key(), true};
}

// Also called by the constructor, since setActive returns early when the state is unchanged and
// would not pass on the initial one.
void AvatarSlotView::applyActiveState()
{
    avatar->setActive(active);
    badge->setActive(active);
    update();
}

QFont AvatarSlotView::titleFont() const
{
    return ViewFonts::systemFont(10.5, active ? QFont::DemiBold : QFont::Normal);
}

QSize AvatarSlotView::sizeHint() const
{
    // Measured in the active title's heavier weight whatever the state, so that a tile keeps its
    // width when it is activated. A text width of 30.2 gives 31 + 2 = 33, raised to 44; one of 70
    // is held at 58 and the title is elided when painted.
    const int textWidth = int(std::ceil(QFontMetricsF(ViewFonts::systemFont(10.5, QFont::DemiBold))
                                            .horizontalAdvance(titleText)));
    return {std::clamp(textWidth + 2, minimumTileWidth, maximumTileWidth), tileHeight};
}

void AvatarSlotView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int avatarLeft = (width() - avatarDiameter) / 2;
    avatar->move(avatarLeft, 2);
    const QSize badgeSize = badge->sizeHint();
    // The key cap is placed by its lower right corner, 5 beyond the avatar's right edge and 1
    // below its bottom. In a tile 44 wide the avatar starts at 6, so the cap ends at 43 across and
    // 35 down, whatever its own size.
    badge->setGeometry(avatarLeft + avatarDiameter + 5 - badgeSize.width(), 2 + avatarDiameter + 1 - badgeSize.height(),
        badgeSize.width(), badgeSize.height());
    badge->raise();
}

void AvatarSlotView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const QRectF titleRect(1, 2 + avatarDiameter + 3, width() - 2, metrics.height());
    painter.setFont(font);
    painter.setPen((active ? AdaptivePalette::inkColor() : AdaptivePalette::secondaryInkColor()).in(palette()));
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop,
        metrics.elidedText(titleText, Qt::ElideRight, titleRect.width()));
}

void AvatarSlotView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Sent on the press, without waiting for the release.
    emit onTap();
}

QMenu* AvatarSlotView::makeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(u"上传自定义头像…"_s, this, &AvatarSlotView::pickAvatarImage);
    if (tileSlot.kind() == VoiceSlotKind::character)
        menu->addAction(u"切换预置头像色调"_s, this, &AvatarSlotView::cycleTone);
    if (tileSlot.avatarImageData()) {
        menu->addSeparator();
        menu->addAction(u"清除自定义头像"_s, this, &AvatarSlotView::clearAvatar);
    }
    return menu;
}

void AvatarSlotView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeMenu(this);
    // Each request makes a new menu with the tile as parent; without this attribute closed menus
    // would pile up until the tile is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void AvatarSlotView::pickAvatarImage()
{
    // The dialog belongs to the window and can outlive the tile. The guarded pointer turns a
    // picture chosen after the tile is gone into nothing.
    presentAvatarImagePicker(window(), [tile = QPointer(this)](const QByteArray& imageData) {
        if (tile)
            emit tile->onUploadAvatar(imageData);
    });
}

void AvatarSlotView::cycleTone()
{
    emit onCycleTone();
}

void AvatarSlotView::clearAvatar()
{
    emit onClearAvatar();
}

}
