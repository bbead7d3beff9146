#pragma once

#include "Kestrine/Voice/VoiceSlot.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace Kestrine {

// The author's voice slots in the order of the voice bar. Unnamed character slots are filled from the
// current script's character names only when the preset is resolved; the preset itself keeps them unnamed.
//
// The JSON form is {"slots": [slot objects]} (see VoiceSlot), compact.
struct VoicePreset {
    QList<VoiceSlot> voiceSlots;

    // The built-in preset: scene "1", action "2" and six character slots "A" to "F" with the first six
    // tones. Every call makes new slot ids.
    static VoicePreset defaultPreset();

    // The preset, or none when the bytes are not the stored form (an empty slot list reads).
    static std::optional<VoicePreset> fromJson(QByteArrayView json);
    QByteArray toJson() const;

    // The slots as the voice bar shows them: each unnamed character slot takes the next known name that no
    // slot holds yet (each name once), else the placeholder name of its number among the character slots.
    QList<VoiceSlot> resolvedSlots(const QStringList& knownCharacters) const;

    // The first resolved slot whose key is the normalised `key`; none for a key that normalises to empty.
    std::optional<VoiceSlot> slotForKey(QStringView key, const QStringList& knownCharacters) const;

    friend bool operator==(const VoicePreset&, const VoicePreset&) = default;
};

}
