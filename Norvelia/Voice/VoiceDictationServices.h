#pragma once

#include "Norvelia/Platform/AudioCapture.h"
#include "Norvelia/Platform/SpeechRecognizer.h"
#include "Norvelia/Platform/VoicePermissions.h"
#include "Norvelia/Kit/Clock.h"

#include <QLocale>

#include <memory>

namespace Norvelia {

class WhisperOfflineManager;

// What a dictation engine works with. standard() gives the program's own: capture through Qt Multimedia (in
// the voice engine's module, loaded when capture is first asked for), Linux's authorizers (which allow
// everything), its system recognizer (which is never available), the program's offline model manager, the
// clock handed in. Tests give fakes and drive time themselves.
struct VoiceDictationServices {
    std::shared_ptr<AudioCapture> capture;
    std::shared_ptr<MicrophoneAuthorizer> microphone;
    std::shared_ptr<SpeechAuthorizer> speech;
    // None: there is no system recognizer at all.
    std::shared_ptr<SpeechRecognizer> recognizer;
    WhisperOfflineManager* offline = nullptr;
    // The engine's time and its tick; it never reads 0, which means "not set" in the engine.
    std::shared_ptr<Clock> clock;

    static VoiceDictationServices standard(
        const QLocale& locale, WhisperOfflineManager& offline, std::shared_ptr<Clock> clock);
};

}
