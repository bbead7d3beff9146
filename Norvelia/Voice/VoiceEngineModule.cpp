/*
 * Reaches the voice engine through a function table that an on-demand module supplies. Each call
 * asks table() first and has its own answer to a null table: an exception, an empty list, a
 * default format or an error text. DeferredAudioCapture keeps the capture it obtains, so later
 * calls act on the same object.
 */
#include "Norvelia/Voice/VoiceEngineModule.h"

#include "Kestrine/Foundation/OnDemandModule.h"
#include "Norvelia/Voice/WhisperModelError.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Norvelia::VoiceEngineModule {

const Table* table()
{
    return Kestrine::OnDemandModule::table<Table>(name, entry);
}

QString loadFailure()
{
    return Kestrine::OnDemandModule::loadFailure(name, entry);
}

std::shared_ptr<OfflineSpeechRecognizer> loadRecognizer(const QString& modelPath)
{
    const Table* engine = table();
    if (!engine)
        throw WhisperModelError(WhisperModelError::Case::unreadable, QFileInfo(modelPath).fileName());
    return engine->loadRecognizer(modelPath);
}

QStringList missingInstructionSets()
{
    const Table* engine = table();
    return engine ? engine->missingInstructionSets() : QStringList();
}

AudioCapture* DeferredAudioCapture::capture()
{
    // A failed load leaves the pointer null, so the next call asks table() again.
    if (!madeCapture) {
        if (const Table* engine = table())
            madeCapture = engine->makeCapture();
    }
    return madeCapture.get();
}

AudioInputFormat DeferredAudioCapture::inputFormat()
{
    AudioCapture* made = capture();
    return made ? made->inputFormat() : AudioInputFormat();
}

std::optional<QString> DeferredAudioCapture::start(int framesPerBuffer, BufferHandler handler)
{
    AudioCapture* made = capture();
    if (!made)
        return u"音频输入设备不可用"_s;
    return made->start(framesPerBuffer, std::move(handler));
}

void DeferredAudioCapture::stop()
{
    // Reads the member, not capture(), so stopping before first use loads nothing.
    if (madeCapture)
        madeCapture->stop();
}

}
