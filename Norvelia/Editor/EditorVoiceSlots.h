#pragma once

#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Kestrine/Voice/VoicePreset.h"
#include "Kestrine/Voice/VoiceSlot.h"
#include "Norvelia/Document/ScriptEntity.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace Norvelia {

class VoicePresetStore;
class VoiceWritingBar;

// The character names this manuscript knows: the index's characters in their order, then the names the
// author tagged as characters that the index does not hold, each once.
QStringList knownCharacterNames(const Kestrine::ScriptIndex& index, const QList<ScriptEntity>& taggedEntities);

// The voice slots of one editor's voice writing: the preset as last stored, the slots as the bar shows them
// (unnamed characters named from the manuscript), the names the recognizer is told about, and the avatar
// commands, which store the preset. Main thread only.
class EditorVoiceSlots : public QObject {
    Q_OBJECT

public:
    // `indexProvider` answers the index last applied to the view (none given: an empty index);
    // `taggedEntitiesProvider` the entities the author tagged in this manuscript.
    EditorVoiceSlots(VoicePresetStore& presetStore, std::function<const Kestrine::ScriptIndex&()> indexProvider,
        std::function<QList<ScriptEntity>()> taggedEntitiesProvider, QObject* parent = nullptr);

    // The slots as the bar shows them: the preset's, unnamed characters named from the manuscript.
    QList<Kestrine::VoiceSlot> resolvedSlots() const;
    QStringList knownCharacterNames() const;
    // The names the recognizer and the formatter are told about: the named character slots, then the
    // index's characters.
    QStringList recognitionContextStrings() const;
    // What the recognizer is told to expect while a phrase of the slot is spoken.
    QStringList contextualStrings(const std::optional<Kestrine::VoiceSlot>& slot) const;
    // The slot of a slot key, as the bar shows it; none when no slot has the key.
    std::optional<Kestrine::VoiceSlot> slotForKey(const QString& key) const;
    // The slot a phrase goes to: the active one, else the first resolved one, else a scene slot made on the spot.
    Kestrine::VoiceSlot slotForPhrase(const std::optional<Kestrine::VoiceSlot>& activeSlot) const;

    // The active slot as the resolved slots show it now; with none active, the first of them.
    static std::optional<Kestrine::VoiceSlot> activeSlotAmong(
        const std::optional<Kestrine::VoiceSlot>& activeSlot, const QList<Kestrine::VoiceSlot>& resolved);

    // The bar's avatar commands (its callbacks for them are taken over) change the slots.
    void takeAvatarCommands(VoiceWritingBar& bar);
    // Avatar commands of the bar, stored in the preset.
    void setSlotAvatar(const QUuid& slotId, const std::optional<QByteArray>& imageData);
    void cycleSlotAvatarTone(const QUuid& slotId);

signals:
    // The stored preset changed, through this window or another: the bar shows the slots again.
    void presetChanged();

private:
    const Kestrine::ScriptIndex& index() const;
    // Stores the preset with the slot of the id changed; nothing when no slot has it.
    void changeStoredSlot(const QUuid& slotId,
        const std::function<Kestrine::VoiceSlot(const Kestrine::VoiceSlot&, qsizetype position)>& change);

    VoicePresetStore& presetStore;
    const std::function<const Kestrine::ScriptIndex&()> indexProvider;
    const std::function<QList<ScriptEntity>()> taggedEntitiesProvider;
    // The preset as last stored. It is read once per save, since the built-in preset that stands in for a
    // missing one gets new slot ids on every load, and the bar's tiles and the avatar commands go by id.
    Kestrine::VoicePreset preset;
};

}
