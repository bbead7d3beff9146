#pragma once

#include "../Voice/DictationTestDoubles.h"
#include "../../support/ManualClock.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"

// What the editor windows of the application tests dictate with: fakes that never record, a system recognizer
// that is there and answers nothing, and the offline manager the test made, on a clock that stands still.
inline Norvelia::VoiceDictationServices fakeVoiceServices(Norvelia::WhisperOfflineManager* offline)
{
    using namespace DictationTestDoubles;
    return Norvelia::VoiceDictationServices {std::make_shared<FakeAudioCapture>(),
        std::make_shared<FakeMicrophoneAuthorizer>(), std::make_shared<FakeSpeechAuthorizer>(),
        std::make_shared<FakeSpeechRecognizer>(), offline, std::make_shared<ManualClock>()};
}
