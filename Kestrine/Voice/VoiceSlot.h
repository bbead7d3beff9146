#pragma once

#include "Kestrine/Voice/AvatarTone.h"
#include "Kestrine/Voice/VoiceSlotKind.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace Kestrine {

// One voice slot: a role that dictated speech is written as, reached by one key and shown with an avatar
// in the voice bar. Its identity survives every edit and the filling of character names. The key is always
// held normalised and the character name trimmed; an empty name means that none is assigned. Without a
// tone index the colour comes from the slot's title, without a picture the avatar shows tone and initial.
//
// The JSON form is one object: "id" (upper-case UUID), "key", "kind" (the kind's raw value),
// "characterName", and only when present "avatarToneIndex" (integer) and "avatarImageData" (padded base64).
class VoiceSlot {
public:
    VoiceSlot(const QUuid& id, QStringView key, VoiceSlotKind kind, QStringView characterName,
        std::optional<qint64> avatarToneIndex = std::nullopt,
        std::optional<QByteArray> avatarImageData = std::nullopt);

    // The canonical key of a typed or stored key: the first letter, mark or digit of the trimmed,
    // upper-cased text (one Unicode scalar), or empty when there is none.
    static QString normalizeKey(QStringView key);

    // The name an unnamed character slot stands for: "角色" and a letter for 1 to 8 ("角色A" to "角色H"),
    // else "角色" and the number in decimal.
    static QString placeholderCharacterName(qint64 number);

    // The slot, or none when the object is not in the stored form.
    static std::optional<VoiceSlot> fromJsonObject(const QJsonObject& object);
    QJsonObject toJsonObject() const;

    const QUuid& id() const { return slotId; }
    const QString& key() const { return slotKey; }
    VoiceSlotKind kind() const { return slotKind; }
    const QString& characterName() const { return name; }
    std::optional<qint64> avatarToneIndex() const { return toneIndex; }
    const std::optional<QByteArray>& avatarImageData() const { return imageData; }

    // The same slot with another character name (trimmed).
    VoiceSlot withCharacterName(QStringView characterName) const;

    // The label of the slot. `fallbackIndex` is the caller's 1-based number of the slot, which names an
    // unnamed character slot.
    QString displayTitle(qint64 fallbackIndex) const;

    // The one character drawn on an avatar without a picture.
    QString avatarInitial(qint64 fallbackIndex) const;

    AvatarTone resolvedTone(qint64 fallbackIndex) const;

    // The tone index that the next tone step stores for the slot at `position` in its preset: one past the
    // stored index (or past the position when none is stored), as the remainder modulo 8, which keeps the
    // sign of the index it steps from.
    qint64 nextAvatarToneIndex(qsizetype position) const;

    friend bool operator==(const VoiceSlot&, const VoiceSlot&) = default;

private:
    QUuid slotId;
    QString slotKey;
    VoiceSlotKind slotKind;
    QString name;
    std::optional<qint64> toneIndex;
    std::optional<QByteArray> imageData;
};

}
