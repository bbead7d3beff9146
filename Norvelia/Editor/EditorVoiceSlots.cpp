/*
 * Joins the stored voice preset with the manuscript's character names. The preset is held as a
 * copy, read at construction and again whenever the store reports a change. The query methods work
 * out slots, keys and recognizer names afresh on each call, so a new index or a new tag counts at
 * once. Avatar commands go the other way: from the bar into a changed preset, then to the store,
 * whose change signal brings the new preset back here before listeners are told.
 */
#include "Norvelia/Editor/EditorVoiceSlots.h"

#include "Kestrine/Voice/VoiceLexicon.h"
#include "Norvelia/Voice/VoicePresetStore.h"
#include "Norvelia/Voice/VoiceWritingBar.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

using namespace Kestrine;

namespace Norvelia {

QStringList knownCharacterNames(const ScriptIndex& index, const QList<ScriptEntity>& taggedEntities)
{
    QStringList names = index.characters();
    if (taggedEntities.isEmpty())
        return names;
    // In composed form, so that a tagged spelling of a known name is that name; a set, since a manuscript
    // may know tens of thousands of names.
    QSet<QString> composedNames;
    for (const QString& name : std::as_const(names))
        composedNames.insert(name.normalized(QString::NormalizationForm_C));
    for (const ScriptEntity& entity : taggedEntities) {
        if (entity.kind != ScriptEntityKind::character)
            continue;
        // Both sides are compared in composed form, but the name is appended as tagged. If the
        // index holds "ZOÉ" with one code point for É and a tag spells it as E plus an accent, the
        // tag adds nothing.
        const QString composed = entity.name.normalized(QString::NormalizationForm_C);
        if (!composedNames.contains(composed)) {
            composedNames.insert(composed);
            names.append(entity.name);
        }
    }
    return names;
}

EditorVoiceSlots::EditorVoiceSlots(VoicePresetStore& presetStore,
    std::function<const ScriptIndex&()> indexProvider, std::function<QList<ScriptEntity>()> taggedEntitiesProvider,
    QObject* parent)
    : QObject(parent)
    , presetStore(presetStore)
    , indexProvider(std::move(indexProvider))
    , taggedEntitiesProvider(std::move(taggedEntitiesProvider))
    , preset(presetStore.loadPreset())
{
    // `this->` is needed: the plain name would mean the constructor's parameter, which the lambda
    // does not capture. The preset is read before the signal, so listeners that ask for slots get
    // the new ones.
    connect(&presetStore, &VoicePresetStore::changed, this, [this] {
        preset = this->presetStore.loadPreset();
        emit presetChanged();
    });
}

QList<VoiceSlot> EditorVoiceSlots::resolvedSlots() const
{
    return preset.resolvedSlots(knownCharacterNames());
}

QStringList EditorVoiceSlots::knownCharacterNames() const
{
    // The qualified name reaches the free function, which this member hides. Calling an empty
    // std::function throws, hence the test.
    return Norvelia::knownCharacterNames(
        index(), taggedEntitiesProvider ? taggedEntitiesProvider() : QList<ScriptEntity>());
}

QStringList EditorVoiceSlots::recognitionContextStrings() const
{
    QStringList names;
    for (const VoiceSlot& slot : resolvedSlots()) {
        if (slot.kind() == VoiceSlotKind::character && !VoiceLexicon::isPlaceholderCharacterName(slot.characterName()))
            names.append(slot.characterName());
    }
    // Repeats are kept: a slot named MARA and an index of MARA and JON give MARA, MARA, JON.
    return names + index().characters();
}

QStringList EditorVoiceSlots::contextualStrings(const std::optional<VoiceSlot>& slot) const
{
    const bool isScene
        = slot && (slot->kind() == VoiceSlotKind::sceneOrAction || slot->kind() == VoiceSlotKind::scene);
    return VoiceLexicon::contextualStrings(recognitionContextStrings(), isScene);
}

std::optional<VoiceSlot> EditorVoiceSlots::slotForKey(const QString& key) const
{
    return preset.slotForKey(key, knownCharacterNames());
}

VoiceSlot EditorVoiceSlots::slotForPhrase(const std::optional<VoiceSlot>& activeSlot) const
{
    if (activeSlot)
        return *activeSlot;
    const QList<VoiceSlot> resolved = resolvedSlots();
    if (!resolved.isEmpty())
        return resolved.first();
    // The id is new on each call. A caller that needs the same slot for later results has to make
    // it the active one.
    return VoiceSlot(QUuid::createUuid(), u"1", VoiceSlotKind::scene, u"");
}

std::optional<VoiceSlot> EditorVoiceSlots::activeSlotAmong(
    const std::optional<VoiceSlot>& activeSlot, const QList<VoiceSlot>& resolved)
{
    if (!activeSlot)
        return resolved.isEmpty() ? std::nullopt : std::optional(resolved.first());
    // Matched by id, so the result carries the slot's present key, name and avatar. An active slot
    // whose id is no longer in the list is returned as it was, not swapped for the first.
    const auto match = std::find_if(resolved.cbegin(), resolved.cend(),
        [&](const VoiceSlot& slot) { return slot.id() == activeSlot->id(); });
    return match != resolved.cend() ? *match : activeSlot;
}

void EditorVoiceSlots::takeAvatarCommands(VoiceWritingBar& bar)
{
    const QPointer<EditorVoiceSlots> voiceSlots(this);
    // Each call adds connections, so a bar is handed over once; twice would step the tone two
    // times per click.
    connect(&bar, &VoiceWritingBar::onUploadAvatar, this, [voiceSlots](const QUuid& slotId, const QByteArray& imageData) {
        if (voiceSlots)
            voiceSlots->setSlotAvatar(slotId, imageData);
    });
    connect(&bar, &VoiceWritingBar::onCycleAvatarTone, this, [voiceSlots](const QUuid& slotId) {
        if (voiceSlots)
            voiceSlots->cycleSlotAvatarTone(slotId);
    });
    connect(&bar, &VoiceWritingBar::onClearAvatar, this, [voiceSlots](const QUuid& slotId) {
        if (voiceSlots)
            voiceSlots->setSlotAvatar(slotId, std::nullopt);
    });
}

void EditorVoiceSlots::setSlotAvatar(const QUuid& slotId, const std::optional<QByteArray>& imageData)
{
    // The slot is built anew with its old id, by which the bar and the active slot still find it.
    // No image data removes the picture and leaves the tone.
    changeStoredSlot(slotId, [&](const VoiceSlot& slot, qsizetype) {
        return VoiceSlot(
            slot.id(), slot.key(), slot.kind(), slot.characterName(), slot.avatarToneIndex(), imageData);
    });
}

void EditorVoiceSlots::cycleSlotAvatarTone(const QUuid& slotId)
{
    // The picture goes, so that the new tone shows.
    changeStoredSlot(slotId, [](const VoiceSlot& slot, qsizetype position) {
        return VoiceSlot(slot.id(), slot.key(), slot.kind(), slot.characterName(),
            slot.nextAvatarToneIndex(position), std::nullopt);
    });
}

void EditorVoiceSlots::changeStoredSlot(
    const QUuid& slotId, const std::function<VoiceSlot(const VoiceSlot&, qsizetype)>& change)
{
    // The member stays as it is here and follows through the store's signal. An unknown id ends
    // the loop with nothing saved.
    VoicePreset changed = preset;
    for (qsizetype position = 0; position < changed.voiceSlots.size(); ++position) {
        if (changed.voiceSlots[position].id() != slotId)
            continue;
        changed.voiceSlots[position] = change(changed.voiceSlots[position], position);
        // The store tells every window, this one included, to show its slots again.
        presetStore.savePreset(changed);
        return;
    }
}

const ScriptIndex& EditorVoiceSlots::index() const
{
    // Static, because a reference to it is returned and must outlive the call.
    static const ScriptIndex emptyIndex;
    return indexProvider ? indexProvider() : emptyIndex;
}

}
