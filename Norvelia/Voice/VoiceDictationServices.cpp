/*
 * Assembles the program's own dictation services by position, so the list must follow the struct's
 * field order; the offline manager is only pointed to and must outlive its users.
 */
#include "Norvelia/Voice/VoiceDictationServices.h"

#include "Norvelia/Voice/VoiceEngineModule.h"

namespace Norvelia {

VoiceDictationServices VoiceDictationServices::standard(
    const QLocale& locale, WhisperOfflineManager& offline, std::shared_ptr<Clock> clock)
{
    return {
        std::make_shared<VoiceEngineModule::DeferredAudioCapture>(),
        std::make_shared<SystemMicrophoneAuthorizer>(),
        std::make_shared<SystemSpeechAuthorizer>(),
        systemSpeechRecognizer(locale),
        &offline,
        std::move(clock),
    };
}

}
