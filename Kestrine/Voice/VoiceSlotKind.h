#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Kestrine {

// What a voice slot writes: a scene heading or action line chosen by what was said, a scene heading, an
// action line, a character's cue and dialogue, a parenthetical, a note. The raw value of a kind is its
// case name, which is also its stored form in the voice preset.
enum class VoiceSlotKind {
    sceneOrAction,
    scene,
    action,
    character,
    paren,
    note,
};

inline constexpr std::array<VoiceSlotKind, 6> allVoiceSlotKinds = {
    VoiceSlotKind::sceneOrAction,
    VoiceSlotKind::scene,
    VoiceSlotKind::action,
    VoiceSlotKind::character,
    VoiceSlotKind::paren,
    VoiceSlotKind::note,
};

QString voiceSlotKindRawValue(VoiceSlotKind kind);

// The long label (menus, hover texts).
QString voiceSlotKindTitle(VoiceSlotKind kind);

// The short label (the name under an avatar).
QString voiceSlotKindShortTitle(VoiceSlotKind kind);

// The kind whose raw value is exactly `rawValue` (case-sensitive), or none.
std::optional<VoiceSlotKind> voiceSlotKindFromRawValue(QStringView rawValue);

}
