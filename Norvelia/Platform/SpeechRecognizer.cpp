/*
 * Supplies the system recognizer for Linux, an object that reports itself unavailable and whose
 * requests and tasks are null.
 */
#include "Norvelia/Platform/SpeechRecognizer.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// Linux has no system dictation service, whatever the locale.
class UnavailableSpeechRecognizer final : public SpeechRecognizer {
public:
    bool isAvailable() const override { return false; }
    bool supportsOnDeviceRecognition() const override { return false; }

    // Callers have to ask isAvailable first or be ready for null.
    std::shared_ptr<SpeechRecognitionRequest> makeRequest(const QStringList&, bool) override { return nullptr; }

    std::shared_ptr<SpeechRecognitionTask> startTask(std::shared_ptr<SpeechRecognitionRequest>,
        ResultHandler) override
    {
        // The handler is dropped uncalled: neither a result nor an error follows.
        return nullptr;
    }
};

}

std::shared_ptr<SpeechRecognizer> systemSpeechRecognizer(const QLocale&)
{
    return std::make_shared<UnavailableSpeechRecognizer>();
}

QString systemRecognizerUnavailableText()
{
    return u"系统语音识别暂不可用：Linux 没有系统听写服务"_s;
}

}
