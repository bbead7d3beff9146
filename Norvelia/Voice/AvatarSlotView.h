#pragma once

#include "Kestrine/Voice/VoiceSlot.h"
#include "Norvelia/Kit/HoverHint.h"

#include <QByteArray>
#include <QWidget>

class QMenu;

namespace Norvelia {

class CircularAvatarView;
class KeycapBadgeView;

// One slot tile of the voice bar: the round avatar with its key cap and the slot's title below. A click
// asks for the slot; the context menu changes the avatar (a picture, the next preset tone, or no picture).
// The tile only reports; the bar's owner stores the change and rebuilds the tiles.
class AvatarSlotView : public QWidget {
    Q_OBJECT

public:
    static constexpr int avatarDiameter = 32;

    AvatarSlotView(const Kestrine::VoiceSlot& slot, qint64 fallbackIndex, bool isVoiceMode, QWidget* parent = nullptr);

    const Kestrine::VoiceSlot& slot() const { return tileSlot; }
    qint64 fallbackIndex() const { return fallback; }
    // The name under the avatar.
    const QString& title() const { return titleText; }
    const HoverHint::Spec& hoverSpec() const { return hint; }
    CircularAvatarView* avatarView() const { return avatar; }
    KeycapBadgeView* keyBadge() const { return badge; }

    bool isActive() const { return active; }
    void setActive(bool isActive);
    bool isVoiceMode() const { return voiceMode; }
    void setVoiceMode(bool isVoiceMode);

    // The tile's context menu, made afresh: upload always, the tone step for character slots, and after
    // a separator the clearing of a picture the slot has.
    QMenu* makeMenu(QWidget* parent);

    void pickAvatarImage();
    void cycleTone();
    void clearAvatar();

    QSize sizeHint() const override;

signals:
    // The tile was clicked.
    void onTap();
    // A new picture was chosen, as a square JPEG thumbnail.
    void onUploadAvatar(const QByteArray& imageData);
    void onCycleTone();
    void onClearAvatar();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateHint();
    void applyActiveState();
    QFont titleFont() const;

    const Kestrine::VoiceSlot tileSlot;
    const qint64 fallback;
    const QString titleText;
    CircularAvatarView* avatar;
    KeycapBadgeView* badge;
    HoverHint::Spec hint;
    bool active = false;
    bool voiceMode = false;
};

}
