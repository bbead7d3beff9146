#pragma once

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"

#include <QString>

namespace Norvelia {

// What the voice bar's state says in voice writing: the status text and its colour. The label and the meter
// explain themselves in their hover cards, and have no tool tip that would show over them.
struct VoiceBarStatus {
    QString text;
    const AdaptiveColor& (*color)();
};

// The status of the engine's state: an error or a missing offline model in the accent colour, a model on
// its way, waiting for permissions, listening, else paused (idle looks the same as paused).
VoiceBarStatus voiceBarStatus(const VoiceDictationEngine::State& state);

// The hover cards of the level meter and of the status text, made when they are about to show.
HoverHint::Spec meterHoverSpec(const VoiceDictationEngine::State& state);
HoverHint::Spec statusHoverSpec(const VoiceDictationEngine::State& state);

}
