/*
 * Asks for the microphone first and for speech recognition only once the microphone is granted, so
 * a refused microphone never leads to a second question. Each path ends in `answered` with the
 * caller's request number. No request is remembered or cancelled here: overlapping requests each
 * get their own answer, and the asker has to sort them by number.
 */
#include "Norvelia/Voice/DictationPermissions.h"

#include "Norvelia/Voice/MainThreadStep.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

const QString microphoneDeniedMessage = u"请在「系统设置 → 隐私与安全性 → 麦克风」中允许诺维澜笺"_s;

// What the author reads when speech recognition is not authorized; none when it is.
std::optional<QString> speechRefusal(SpeechAuthorization authorization)
{
    // An empty result means authorized, and the caller relies on that to tell a grant from a
    // refusal. Every other state yields a message.
    switch (authorization) {
    case SpeechAuthorization::authorized:
        return std::nullopt;
    case SpeechAuthorization::notDetermined:
        return u"尚未获得语音识别授权"_s;
    case SpeechAuthorization::denied:
        return u"请在「系统设置 → 隐私与安全性 → 语音识别」中允许诺维澜笺"_s;
    case SpeechAuthorization::restricted:
        return u"此设备限制了系统语音识别"_s;
    case SpeechAuthorization::unknown:
        break;
    }
    return u"无法获取语音识别授权"_s;
}

}

DictationPermissions::DictationPermissions(
    std::shared_ptr<MicrophoneAuthorizer> microphone, std::shared_ptr<SpeechAuthorizer> speech)
    : microphone(std::move(microphone))
    , speech(std::move(speech))
{
}

void DictationPermissions::request(quint64 request, bool needsSpeechRecognition)
{
    switch (microphone->status()) {
    case MicrophoneAuthorization::restricted:
    case MicrophoneAuthorization::denied:
        // Emitted before request() returns, so the asker must have connected and noted the request
        // number before calling.
        emit answered(request, false, microphoneDeniedMessage);
        return;
    case MicrophoneAuthorization::notDetermined:
        microphone->requestAccess([this, request, needsSpeechRecognition](bool isGranted) {
            // Brings the answer to the main thread before going on, so the speech question is also
            // asked from there.
            runOnMainThread(this, [this, request, needsSpeechRecognition, isGranted] {
                if (isGranted)
                    requestSpeechRecognition(request, needsSpeechRecognition);
                else
                    emit answered(request, false, microphoneDeniedMessage);
            });
        });
        return;
    case MicrophoneAuthorization::authorized:
        requestSpeechRecognition(request, needsSpeechRecognition);
        return;
    case MicrophoneAuthorization::unknown:
        break;
    }
    emit answered(request, false, u"无法访问麦克风"_s);
}

void DictationPermissions::requestSpeechRecognition(quint64 request, bool needsSpeechRecognition)
{
    if (!needsSpeechRecognition) {
        // Without the system recognizer, the microphone's grant is already the whole answer.
        runOnMainThread(this, [this, request] { emit answered(request, true, {}); });
        return;
    }
    speech->requestAuthorization([this, request](SpeechAuthorization authorization) {
        runOnMainThread(this, [this, request, authorization] {
            const std::optional<QString> refusal = speechRefusal(authorization);
            emit answered(request, !refusal, refusal.value_or(QString()));
        });
    });
}

}
