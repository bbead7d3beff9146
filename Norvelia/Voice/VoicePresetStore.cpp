/*
 * Reads and writes the voice preset as one settings value, turning whatever cannot be used into
 * the default preset on loading.
 */
#include "Norvelia/Voice/VoicePresetStore.h"

using namespace Kestrine;

namespace Norvelia {

VoicePresetStore::VoicePresetStore(Settings settings, QObject* parent)
    : QObject(parent)
    , settings(std::move(settings))
{
}

VoicePreset VoicePresetStore::loadPreset() const
{
    const std::optional<QByteArray> stored = settings.data(Settings::voicePresetKey);
    std::optional<VoicePreset> preset = stored ? VoicePreset::fromJson(*stored) : std::nullopt;
    if (!preset || preset->voiceSlots.isEmpty())
        return VoicePreset::defaultPreset();
    return std::move(*preset);
}

void VoicePresetStore::savePreset(const VoicePreset& preset)
{
    // Written before the signal, so a directly connected receiver that loads again gets the new
    // preset.
    settings.setData(Settings::voicePresetKey, preset.toJson());
    emit changed();
}

}
