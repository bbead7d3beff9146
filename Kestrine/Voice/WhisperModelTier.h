#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Kestrine {

// The size of the offline Whisper model. The raw value of a tier is its case name (how the choice is
// remembered); the variant is the name of the model that the offline model manager downloads and loads.
enum class WhisperModelTier {
    small,
    largeV3Turbo,
};

inline constexpr std::array<WhisperModelTier, 2> allWhisperModelTiers = {
    WhisperModelTier::small,
    WhisperModelTier::largeV3Turbo,
};

QString whisperModelTierRawValue(WhisperModelTier tier);

// The menu text of the tier, with the model's approximate size.
QString whisperModelTierTitle(WhisperModelTier tier);

// The model variant of the tier in the model repository ("openai_whisper-small", ...).
QString whisperModelTierVariant(WhisperModelTier tier);

// The tier whose raw value is exactly `rawValue` (case-sensitive), or none.
std::optional<WhisperModelTier> whisperModelTierFromRawValue(QStringView rawValue);

}
