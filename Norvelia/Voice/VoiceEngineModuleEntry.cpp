/*
 * Fills the voice engine's function table with the concrete implementations and exports one C
 * function that returns it.
 */
#include "Norvelia/Platform/QtAudioCapture.h"
#include "Norvelia/Voice/SamplerateResampler.h"
#include "Norvelia/Voice/VoiceEngineModule.h"
#include "Norvelia/Voice/WhisperRecognizer.h"

namespace {

std::shared_ptr<Norvelia::AudioCapture> makeCapture()
{
    return std::make_shared<Norvelia::QtAudioCapture>();
}

// Initialised by position, so the order must match Table's fields.
const Norvelia::VoiceEngineModule::Table moduleTable {
    &makeCapture,
    &Norvelia::SamplerateResampler::make,
    &Norvelia::WhisperRecognizer::load,
    &Norvelia::WhisperRecognizer::missingInstructionSets,
};

}

// C linkage keeps the symbol equal to the `entry` string.
extern "C" __attribute__((visibility("default"))) const void* norveliaVoiceEngineModule()
{
    return &moduleTable;
}
