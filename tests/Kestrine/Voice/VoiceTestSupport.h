/*
 * Prints voice slots, presets and punctuation insertions in test failures, and builds long name
 * lists. GoogleTest finds a PrintTo by argument-dependent lookup, so the overloads sit in the
 * namespaces of the types they print. A preset prints its slots through the slot overload, which
 * in turn uses the one for the kind.
 */
#pragma once

// Readable failure messages for the voice model's values, and names by the thousand.

#include "Kestrine/Voice/VoiceLexicon.h"
#include "Kestrine/Voice/VoicePreset.h"

#include "KestrinePrinters.h"

#include <ostream>

namespace Kestrine {

inline void PrintTo(VoiceSlotKind kind, std::ostream* out)
{
    *out << voiceSlotKindRawValue(kind).toStdString();
}

inline void PrintTo(AvatarTone tone, std::ostream* out)
{
    *out << "tone " << avatarToneRawValue(tone);
}

inline void PrintTo(const VoiceSlot& slot, std::ostream* out)
{
    *out << '{' << slot.id().toString().toStdString() << " key ";
    ::PrintTo(slot.key(), out);
    *out << ' ';
    PrintTo(slot.kind(), out);
    *out << " name ";
    ::PrintTo(slot.characterName(), out);
    // Tests for presence, not value, so a tone index of 0 is still printed.
    if (slot.avatarToneIndex())
        *out << " tone " << *slot.avatarToneIndex();
    if (slot.avatarImageData())
        *out << " image of " << slot.avatarImageData()->size() << " bytes";
    *out << '}';
}

inline void PrintTo(const VoicePreset& preset, std::ostream* out)
{
    *out << '[';
    for (const VoiceSlot& slot : preset.voiceSlots)
        PrintTo(slot, out);
    *out << ']';
}

namespace VoiceLexicon {

inline void PrintTo(const PunctuationInsertion& insertion, std::ostream* out)
{
    *out << "insert ";
    ::PrintTo(insertion.punctuation, out);
    *out << " at " << insertion.location;
}

}

// `count` distinct names of two ideographs, as a manuscript of a long series holds them.
inline QStringList distinctNames(int count)
{
    QStringList names;
    // Index 0 gives U+4E00 U+6000; both characters stay in the U+4E00 to U+9FFF block up to a
    // count of 16384.
    for (int index = 0; index < count; ++index)
        names.append(QString(QChar(0x4E00 + index)) + QChar(0x6000 + index));
    return names;
}

}
