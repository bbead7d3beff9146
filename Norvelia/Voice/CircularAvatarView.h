#pragma once

#include "Kestrine/Voice/VoiceSlot.h"
#include "Norvelia/Voice/VoiceSymbols.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace Norvelia {

// The round avatar of a voice slot: the author's picture when one was chosen, else a disc in the slot's
// tone with the character's initial, or for other slots a small symbol of the kind on a soft fill. The
// active slot gets an accent ring. The slot is fixed: a changed slot is shown by a new view.
class CircularAvatarView : public QWidget {
public:
    CircularAvatarView(const Kestrine::VoiceSlot& slot, qint64 fallbackIndex, int diameter, QWidget* parent = nullptr);

    const Kestrine::VoiceSlot& slot() const { return avatarSlot; }
    qint64 fallbackIndex() const { return fallback; }
    // Whether the slot's picture could be read (a picture that cannot draws as none).
    bool hasPicture() const { return picture.has_value(); }

    bool isActive() const { return active; }
    void setActive(bool isActive);

    // The circle the content is clipped to: inset 2.5 when active (room for the ring), else 1.
    QRectF contentCircle() const;

    // The symbol drawn for a slot that is not a character's.
    static VoiceSymbol kindSymbol(Kestrine::VoiceSlotKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintInitial(QPainter& painter, const QRectF& circle) const;
    void paintKindSymbol(QPainter& painter, const QRectF& circle) const;

    const Kestrine::VoiceSlot avatarSlot;
    const qint64 fallback;
    std::optional<QImage> picture;
    bool active = false;
};

}
