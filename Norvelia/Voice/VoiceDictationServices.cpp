#include "Norvelia/Voice/VoiceDictationServices.h"

#include "Norvelia/Voice/VoiceEngineModule.h"

namespace Norvelia {

VoiceDictationServices VoiceDictationServices::standard(const QLocale& locale, WhisperOfflineManager& offline)
{
    return {
        std::make_shared<VoiceEngineModule::DeferredAudioCapture>(),
        std::make_shared<SystemMicrophoneAuthorizer>(),
        std::make_shared<SystemSpeechAuthorizer>(),
        systemSpeechRecognizer(locale),
        &offline,
        &steadySeconds,
        std::make_shared<TimerDictationTicker>(),
    };
}

}
