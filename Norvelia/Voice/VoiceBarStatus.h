#pragma once

#include "View/AdaptivePalette.h"
#include "View/HoverHint.h"

#include <QString>

#include <optional>

namespace Norvelia {

// What the voice bar's state says in voice writing: the status text, its colour and tool tip, and the
// tool tip of the level meter (none: the meter keeps the tip it had).
struct VoiceBarStatus {
    QString text;
    const AdaptiveColor& (*color)();
    QString labelTip;
    std::optional<QString> meterTip;
};

// The status of the first state that holds: an error, waiting for permissions, listening, else paused
// (idle looks the same as paused).
VoiceBarStatus voiceBarStatus(bool isListening, bool isRequestingPermission, const std::optional<QString>& errorText);

// The hover cards of the level meter and of the status text, made when they are about to show.
HoverHint::Spec meterHoverSpec(bool isListening, const std::optional<QString>& errorText);
HoverHint::Spec statusHoverSpec(bool isListening, const std::optional<QString>& errorText);

}
