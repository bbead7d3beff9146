/*
 * Gets the converter from the voice engine's function table, and gives null when there is no
 * table.
 */
#include "Norvelia/Voice/MonoResampler.h"

#include "Norvelia/Voice/VoiceEngineModule.h"

namespace Norvelia {

std::unique_ptr<MonoResampler> MonoResampler::make(int inputRate, int channelCount)
{
    const VoiceEngineModule::Table* engine = VoiceEngineModule::table();
    return engine ? engine->makeResampler(inputRate, channelCount) : nullptr;
}

}
