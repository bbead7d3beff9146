#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Kestrine {

// The speech recognizer that voice writing uses: the system's own or an offline Whisper model. The raw
// value of a kind is its case name, which is also how the choice is remembered in the settings.
enum class VoiceEngineKind {
    appleSystem,
    whisperOffline,
};

inline constexpr std::array<VoiceEngineKind, 2> allVoiceEngineKinds = {
    VoiceEngineKind::appleSystem,
    VoiceEngineKind::whisperOffline,
};

// The engine of an author who chose none: the offline model, the one that works without a system
// dictation service (which Linux lacks).
inline constexpr VoiceEngineKind defaultVoiceEngineKind = VoiceEngineKind::whisperOffline;

QString voiceEngineKindRawValue(VoiceEngineKind kind);

// The menu text of the kind.
QString voiceEngineKindTitle(VoiceEngineKind kind);

// The kind whose raw value is exactly `rawValue` (case-sensitive), or none.
std::optional<VoiceEngineKind> voiceEngineKindFromRawValue(QStringView rawValue);

}
