#pragma once

#include <functional>

namespace Norvelia {

// Whether the program may record the microphone. Every value the dictation engine distinguishes has a case.
enum class MicrophoneAuthorization {
    notDetermined,
    restricted,
    denied,
    authorized,
    // A value the engine does not know.
    unknown,
};

// Whether the program may send speech to the system recognizer.
enum class SpeechAuthorization {
    notDetermined,
    denied,
    restricted,
    authorized,
    unknown,
};

// Asks whether the microphone may be used. Answers may arrive on any thread.
class MicrophoneAuthorizer {
public:
    virtual ~MicrophoneAuthorizer() = default;
    virtual MicrophoneAuthorization status() = 0;
    // Asks the author; called only while the status is notDetermined.
    virtual void requestAccess(std::function<void(bool isGranted)> answer) = 0;
};

// Asks whether speech may go to the system recognizer. The answer may arrive on any thread.
class SpeechAuthorizer {
public:
    virtual ~SpeechAuthorizer() = default;
    virtual void requestAuthorization(std::function<void(SpeechAuthorization)> answer) = 0;
};

// Linux asks no permission for the microphone (the sound server decides who may record), so the program's
// authorizers always answer "authorized".
class SystemMicrophoneAuthorizer final : public MicrophoneAuthorizer {
public:
    MicrophoneAuthorization status() override { return MicrophoneAuthorization::authorized; }
    void requestAccess(std::function<void(bool isGranted)> answer) override { answer(true); }
};

class SystemSpeechAuthorizer final : public SpeechAuthorizer {
public:
    void requestAuthorization(std::function<void(SpeechAuthorization)> answer) override
    {
        answer(SpeechAuthorization::authorized);
    }
};

}
