/*
 * Builds voice slots, reads and writes their JSON form and derives what an avatar shows. The
 * constructor normalises the key and trims the name, and both reading and renaming end in it, so
 * typed and stored text meet the same rules. The display builds on displayTitle: the initial is
 * cut from it, and the tone is suggested from it when no index is stored. Reading is strict: a
 * member of the wrong form refuses the slot, while an absent optional one keeps its default.
 */
#include "Kestrine/Voice/VoiceSlot.h"

#include "Kestrine/Drafts/UuidText.h"
#include "Kestrine/Screenplay/ScriptText.h"
#include "Kestrine/Voice/VoiceText.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

constexpr auto idKey = "id"_L1;
constexpr auto keyKey = "key"_L1;
constexpr auto kindKey = "kind"_L1;
constexpr auto characterNameKey = "characterName"_L1;
constexpr auto avatarToneIndexKey = "avatarToneIndex"_L1;
constexpr auto avatarImageDataKey = "avatarImageData"_L1;

constexpr qint64 toneCount = qint64(allAvatarTones.size());

// Letters, marks and digits of every script, ideographs included.
bool isAlphanumeric(char32_t scalar)
{
    return QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar);
}

QStringView firstCharacter(QStringView text)
{
    return text.first(Screenplay::firstCharacterLength(text));
}

// Absent for a missing or null member; `read` gives the value, or none when it has the wrong form.
template <typename Read>
bool readOptionalMember(const QJsonObject& object, QLatin1StringView key, Read&& read)
{
    // The order of the tests matters: `read` does not run for a missing or null member, so the
    // variable it would fill keeps its initial value and the member still counts as readable.
    const QJsonValue value = object.value(key);
    return value.isUndefined() || value.isNull() || read(value);
}

std::optional<qint64> integerValue(const QJsonValue& value)
{
    // toInteger gives its default for a number that is not a whole 64-bit value: two defaults tell that
    // apart from a stored value equal to one of them.
    if (!value.isDouble() || value.toInteger(0) != value.toInteger(1))
        return std::nullopt;
    return value.toInteger();
}

std::optional<QByteArray> base64Value(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QByteArray text = value.toString().toLatin1();
    // Standard base64 with its padding: Qt alone also takes a text without the padding.
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

}

VoiceSlot::VoiceSlot(const QUuid& id, QStringView key, VoiceSlotKind kind, QStringView characterName,
    std::optional<qint64> avatarToneIndex, std::optional<QByteArray> avatarImageData)
    : slotId(id)
    , slotKey(normalizeKey(key))
    , slotKind(kind)
    , name(characterName.trimmed().toString())
    , toneIndex(avatarToneIndex)
    , imageData(std::move(avatarImageData))
{
}

QString VoiceSlot::normalizeKey(QStringView key)
{
    // Upper-casing comes before the scan because it can turn one character into several; the scan
    // then keeps just one scalar. " #b2" becomes "#B2", the "#" is skipped and "B" is returned.
    const QString upperCased = key.trimmed().toString().toUpper();
    for (qsizetype position = 0; position < upperCased.size();) {
        const VoiceText::Scalar scalar = VoiceText::scalarAt(upperCased, position);
        if (isAlphanumeric(scalar.value))
            return upperCased.sliced(position, scalar.length);
        // Steps by the scalar's own length, so a surrogate pair is never cut in half.
        position += scalar.length;
    }
    return QString();
}

QString VoiceSlot::placeholderCharacterName(qint64 number)
{
    // 3 gives "角色C" and 8 gives "角色H"; 9 gives "角色9", and so do zero and negative numbers keep
    // their decimal form.
    if (number >= 1 && number <= 8)
        return u"角色"_s + QChar(char16_t(u'A' + number - 1));
    return u"角色"_s + QString::number(number);
}

std::optional<VoiceSlot> VoiceSlot::fromJsonObject(const QJsonObject& object)
{
    const QJsonValue idValue = object.value(idKey);
    const QJsonValue keyValue = object.value(keyKey);
    const QJsonValue kindValue = object.value(kindKey);
    if (!idValue.isString() || !keyValue.isString() || !kindValue.isString())
        return std::nullopt;
    const std::optional<QUuid> id = UuidText::parse(idValue.toString());
    const std::optional<VoiceSlotKind> kind = voiceSlotKindFromRawValue(kindValue.toString());
    if (!id || !kind)
        return std::nullopt;

    QString characterName;
    const bool hasReadableName = readOptionalMember(object, characterNameKey, [&](const QJsonValue& value) {
        characterName = value.toString();
        return value.isString();
    });
    std::optional<qint64> avatarToneIndex;
    // A tone that is present but not a whole number leaves the optional empty, and the false
    // result refuses the slot; without it, a bad value would pass for an absent one.
    const bool hasReadableTone = readOptionalMember(object, avatarToneIndexKey, [&](const QJsonValue& value) {
        avatarToneIndex = integerValue(value);
        return avatarToneIndex.has_value();
    });
    std::optional<QByteArray> avatarImageData;
    const bool hasReadableImage = readOptionalMember(object, avatarImageDataKey, [&](const QJsonValue& value) {
        avatarImageData = base64Value(value);
        return avatarImageData.has_value();
    });
    if (!hasReadableName || !hasReadableTone || !hasReadableImage)
        return std::nullopt;
    // The key needs only to be a string: one without a letter, mark or digit is accepted and held
    // as empty.
    return VoiceSlot(*id, keyValue.toString(), *kind, characterName, avatarToneIndex, std::move(avatarImageData));
}

QJsonObject VoiceSlot::toJsonObject() const
{
    // The name is written even when empty, whereas tone and picture are left out when unset, so an
    // absent member reads back as unset.
    QJsonObject object {
        {idKey, UuidText::upperCase(slotId)},
        {keyKey, slotKey},
        {kindKey, voiceSlotKindRawValue(slotKind)},
        {characterNameKey, name},
    };
    if (toneIndex)
        object.insert(avatarToneIndexKey, *toneIndex);
    if (imageData)
        object.insert(avatarImageDataKey, QString::fromLatin1(imageData->toBase64()));
    return object;
}

VoiceSlot VoiceSlot::withCharacterName(QStringView characterName) const
{
    // Passes the id, tone and picture on unchanged, so a filled slot still compares by the same
    // identity as the one in the preset.
    return VoiceSlot(slotId, slotKey, slotKind, characterName, toneIndex, imageData);
}

QString VoiceSlot::displayTitle(qint64 fallbackIndex) const
{
    if (slotKind != VoiceSlotKind::character)
        return voiceSlotKindShortTitle(slotKind);
    if (!name.isEmpty())
        return name;
    return placeholderCharacterName(fallbackIndex);
}

QString VoiceSlot::avatarInitial(qint64 fallbackIndex) const
{
    const QString title = displayTitle(fallbackIndex);
    const QStringView role = u"角色";
    // "角色B" gives "B". A bare "角色" has nothing after the prefix, so it falls through to its own
    // first character, "角".
    if (Screenplay::hasCharacterPrefix(title, role) && title.size() > role.size())
        return firstCharacter(QStringView(title).sliced(role.size())).toString().toUpper();
    if (title.isEmpty())
        return u"角"_s;
    const QStringView first = firstCharacter(title);
    const QStringView namePrefixes = u"阿小老大";
    // A leading "阿", "小", "老" or "大" says little about who is meant, so the next character is
    // taken: "小明" gives "明". A name of just "小" keeps it, since nothing follows.
    if (first.size() == 1 && namePrefixes.contains(first[0]) && title.size() > first.size())
        return firstCharacter(QStringView(title).sliced(first.size())).toString();
    return first.toString().toUpper();
}

AvatarTone VoiceSlot::resolvedTone(qint64 fallbackIndex) const
{
    if (toneIndex)
        return avatarToneForIndex(*toneIndex);
    return suggestedAvatarTone(displayTitle(fallbackIndex), fallbackIndex);
}

qint64 VoiceSlot::nextAvatarToneIndex(qsizetype position) const
{
    // With eight tones, a stored 7 steps to 0 and a stored -3 to -2; no stored index at position 9
    // starts from 1 and gives 2.
    const qint64 current = toneIndex.value_or(qint64(position) % toneCount);
    // current + 1 would overflow for the largest index; (current mod 8) + 1 has the same remainder there.
    if (current >= 0)
        return (current % toneCount + 1) % toneCount;
    return (current + 1) % toneCount;
}

}
