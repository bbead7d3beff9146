/*
 * Records the default input device and hands its sound on as interleaved float buffers of a fixed
 * number of frames. QtAudioCapture owns a thread, and a Reader living on it holds the audio
 * source, the handler and the samples not yet handed on. start and stop are blocking calls into
 * that thread, so the Reader's state is touched there alone and needs no lock. Neither may be
 * called from the buffer handler, which runs on the same thread and would wait for itself.
 */
#include "Norvelia/Platform/QtAudioCapture.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// The device's preferred format, in float samples when the device takes them.
QAudioFormat captureFormat(const QAudioDevice& device)
{
    // Only the sample type is changed; rate and channel count stay as the device prefers them, and
    // so does the type when floats are refused.
    const QAudioFormat preferred = device.preferredFormat();
    QAudioFormat asFloat = preferred;
    asFloat.setSampleFormat(QAudioFormat::Float);
    return device.isFormatSupported(asFloat) ? asFloat : preferred;
}

QString audioErrorDescription(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return u"无法打开音频输入设备"_s;
    case QAudio::IOError:
        return u"读取音频输入时出错"_s;
    case QAudio::UnderrunError:
        return u"音频输入中断"_s;
    case QAudio::FatalError:
    case QAudio::NoError:
        break;
    }
    return u"音频输入设备不可用"_s;
}

}

// Owns the audio source on the capture thread and cuts what it reads into buffers.
class QtAudioCapture::Reader : public QObject {
public:
    std::optional<QString> open(const QAudioDevice& device, int frames, BufferHandler bufferHandler)
    {
        // A second open replaces a capture still running.
        close();
        format = captureFormat(device);
        source = std::make_unique<QAudioSource>(device, format);
        QIODevice* input = source->start();
        if (!input || source->error() != QAudio::NoError) {
            // Taken before close, which destroys the source that holds the error.
            const QString reason = audioErrorDescription(source->error());
            close();
            return reason;
        }
        framesPerBuffer = frames;
        handler = std::move(bufferHandler);
        pending.clear();
        // The device from start belongs to the source, so this connection ends when close destroys
        // the source. With the Reader as context, read runs on the capture thread.
        connect(input, &QIODevice::readyRead, this, [this, input] { read(input); });
        return std::nullopt;
    }

    void close()
    {
        if (source) {
            source->stop();
            source.reset();
        }
        // Letting go of the handler here also frees whatever it captured, on the capture thread.
        handler = {};
        pending.clear();
    }

private:
    void read(QIODevice* input)
    {
        // The device delivers chunks of its own size, so samples collect in pending until they
        // fill whole buffers. With 1024 frames of 2 channels a buffer takes 2048 samples: 5000
        // pending ones give two buffers and leave 904 for the next call.
        const std::vector<float> samples = floatSamples(input->readAll(), format);
        pending.insert(pending.end(), samples.begin(), samples.end());
        const int channels = format.channelCount();
        const std::size_t bufferSamples = std::size_t(framesPerBuffer) * std::size_t(channels);
        std::size_t offset = 0;
        while (handler && pending.size() - offset >= bufferSamples) {
            AudioBuffer buffer {format.sampleRate(), channels,
                std::vector<float>(pending.begin() + qsizetype(offset), pending.begin() + qsizetype(offset + bufferSamples))};
            handler(buffer);
            offset += bufferSamples;
        }
        // Erased once after the loop, so the remainder is moved a single time however many buffers
        // went out.
        pending.erase(pending.begin(), pending.begin() + qsizetype(offset));
    }

    std::unique_ptr<QAudioSource> source;
    QAudioFormat format;
    int framesPerBuffer = 0;
    BufferHandler handler;
    std::vector<float> pending;
};

QtAudioCapture::QtAudioCapture()
    : reader(new Reader)
{
    thread.setObjectName(u"Norvelia.AudioCapture"_s);
    reader->moveToThread(&thread);
    // The Reader has no parent, as moveToThread requires, so this is what deletes it, once the
    // thread's event loop has ended.
    QObject::connect(&thread, &QThread::finished, reader, &QObject::deleteLater);
    thread.start();
}

QtAudioCapture::~QtAudioCapture()
{
    // Must come before quit: the blocking call needs the thread's event loop still running to be
    // answered.
    stop();
    thread.quit();
    thread.wait();
}

AudioInputFormat QtAudioCapture::inputFormat()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return {};
    // Chosen by the same function open uses, so the answer matches what a capture from this device
    // delivers.
    const QAudioFormat format = captureFormat(device);
    return {format.channelCount(), format.sampleRate()};
}

std::optional<QString> QtAudioCapture::start(int framesPerBuffer, BufferHandler handler)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return u"未检测到可用麦克风输入设备"_s;
    std::optional<QString> failure;
    // The lambda may refer to this function's locals because the call returns only after it has
    // run.
    QMetaObject::invokeMethod(reader, [&] { failure = reader->open(device, framesPerBuffer, std::move(handler)); },
        Qt::BlockingQueuedConnection);
    return failure;
}

void QtAudioCapture::stop()
{
    QMetaObject::invokeMethod(reader, [this] { reader->close(); }, Qt::BlockingQueuedConnection);
}

std::vector<float> QtAudioCapture::floatSamples(QByteArrayView bytes, const QAudioFormat& format)
{
    const int width = format.bytesPerSample();
    // An unknown sample format has a width of 0, which must not reach the division below.
    if (width <= 0)
        return {};
    const qsizetype count = bytes.size() / width;
    std::vector<float> samples(std::size_t(count), 0.0f);
    const char* data = bytes.data();
    for (qsizetype index = 0; index < count; ++index) {
        const char* sample = data + index * width;
        float value = 0;
        switch (format.sampleFormat()) {
        case QAudioFormat::UInt8:
            // Unsigned samples rest at 128: 0 becomes -1, 128 becomes 0 and 255 about 0.992.
            value = (float(quint8(*sample)) - 128.0f) / 128.0f;
            break;
        case QAudioFormat::Int16: {
            qint16 raw;
            // Copied out because the bytes need not be aligned for a wider type.
            std::memcpy(&raw, sample, sizeof raw);
            // -32768 becomes -1 and 16384 becomes 0.5; the largest value, 32767, stays just below
            // 1.
            value = float(raw) / 32768.0f;
            break;
        }
        case QAudioFormat::Int32: {
            qint32 raw;
            std::memcpy(&raw, sample, sizeof raw);
            value = float(double(raw) / 2147483648.0);
            break;
        }
        case QAudioFormat::Float:
            std::memcpy(&value, sample, sizeof value);
            break;
        case QAudioFormat::Unknown:
        case QAudioFormat::NSampleFormats:
            return {};
        }
        samples[std::size_t(index)] = value;
    }
    return samples;
}

}
