/*
 * Turns a list of voice slots into stored JSON and back, and into the filled list that key lookup
 * searches. Filling first gathers the known names that no character slot holds, then walks the
 * slots once and hands those names out in order, with numbered placeholders when they run out. It
 * returns copies, so what toJson writes still has its unnamed slots. Each resolve starts afresh
 * from the names it is given, so another name list can change who stands behind a key.
 */
#include "Kestrine/Voice/VoicePreset.h"

#include "Kestrine/Foundation/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

constexpr auto slotsKey = "slots"_L1;

// The known names that unnamed character slots may take: trimmed, each once, none that a slot holds.
QStringList availableNames(const QList<VoiceSlot>& voiceSlots, const QStringList& knownCharacters)
{
    // Tens of thousands of names may come, so a set remembers the names held or taken.
    QSet<QString> takenNames;
    // Held names are set aside before a known name is looked at. A single pass in slot order would
    // let an unnamed first slot take a name that a later slot already holds. Names on slots of
    // other kinds do not count as held.
    for (const VoiceSlot& slot : voiceSlots) {
        if (slot.kind() == VoiceSlotKind::character && !slot.characterName().isEmpty())
            takenNames.insert(slot.characterName());
    }
    QStringList available;
    for (const QString& known : knownCharacters) {
        const QString name = known.trimmed();
        if (!name.isEmpty() && !takenNames.contains(name)) {
            // Also drops repeats that differ only in outer white space: "Ann" and " Ann " give one
            // entry.
            takenNames.insert(name);
            available.append(name);
        }
    }
    return available;
}

}

VoicePreset VoicePreset::defaultPreset()
{
    const auto slot = [](QStringView key, VoiceSlotKind kind, std::optional<qint64> tone = std::nullopt) {
        return VoiceSlot(QUuid::createUuid(), key, kind, QStringView(), tone);
    };
    return VoicePreset {{
        slot(u"1", VoiceSlotKind::scene),
        slot(u"2", VoiceSlotKind::action),
        slot(u"A", VoiceSlotKind::character, 0),
        slot(u"B", VoiceSlotKind::character, 1),
        slot(u"C", VoiceSlotKind::character, 2),
        slot(u"D", VoiceSlotKind::character, 3),
        slot(u"E", VoiceSlotKind::character, 4),
        slot(u"F", VoiceSlotKind::character, 5),
    }};
}

std::optional<VoicePreset> VoicePreset::fromJson(QByteArrayView json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue slotsValue = document.object().value(slotsKey);
    if (!slotsValue.isArray())
        return std::nullopt;
    VoicePreset preset;
    for (const QJsonValue& element : slotsValue.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        std::optional<VoiceSlot> slot = VoiceSlot::fromJsonObject(element.toObject());
        // One unreadable slot refuses the whole preset, so a caller never gets a list with slots
        // silently missing.
        if (!slot)
            return std::nullopt;
        preset.voiceSlots.append(std::move(*slot));
    }
    return preset;
}

QByteArray VoicePreset::toJson() const
{
    QJsonArray slotObjects;
    for (const VoiceSlot& slot : voiceSlots)
        slotObjects.append(slot.toJsonObject());
    return JsonText::compact(QJsonDocument(QJsonObject {{slotsKey, slotObjects}}));
}

QList<VoiceSlot> VoicePreset::resolvedSlots(const QStringList& knownCharacters) const
{
    QStringList available = availableNames(voiceSlots, knownCharacters);
    QList<VoiceSlot> resolved;
    resolved.reserve(voiceSlots.size());
    qint64 characterNumber = 0;
    for (const VoiceSlot& slot : voiceSlots) {
        if (slot.kind() != VoiceSlotKind::character) {
            resolved.append(slot);
            continue;
        }
        // Named slots count too, so a placeholder follows the slot's place among the character
        // slots: with no known names, a named first slot and an unnamed second one make the second
        // "角色B".
        ++characterNumber;
        if (!slot.characterName().isEmpty())
            resolved.append(slot);
        else if (!available.isEmpty())
            resolved.append(slot.withCharacterName(available.takeFirst()));
        else
            resolved.append(slot.withCharacterName(VoiceSlot::placeholderCharacterName(characterNumber)));
    }
    return resolved;
}

std::optional<VoiceSlot> VoicePreset::slotForKey(QStringView key, const QStringList& knownCharacters) const
{
    const QString normalized = VoiceSlot::normalizeKey(key);
    if (normalized.isEmpty())
        return std::nullopt;
    // When two slots share a key, the earlier one wins.
    for (const VoiceSlot& slot : resolvedSlots(knownCharacters)) {
        if (slot.key() == normalized)
            return slot;
    }
    return std::nullopt;
}

}
