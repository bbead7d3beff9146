/*
 * Checks the conversion of raw audio bytes to floats for each sample format, and how capture
 * behaves on a machine without a microphone. The conversion is tested on bytes built in memory, so
 * it needs no device.
 */
#include "Norvelia/Platform/QtAudioCapture.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <gmock/gmock.h>

#include <cstring>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

// Copies the values in the machine's own byte order, as they lie in memory.
template <typename Sample>
QByteArray rawSamples(std::initializer_list<Sample> samples)
{
    QByteArray bytes(qsizetype(samples.size() * sizeof(Sample)), Qt::Uninitialized);
    std::memcpy(bytes.data(), std::data(samples), std::size_t(bytes.size()));
    return bytes;
}

QAudioFormat formatOf(QAudioFormat::SampleFormat sampleFormat)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(sampleFormat);
    return format;
}

}

TEST(QtAudioCapture, SamplesOfEveryFormatBecomeFloats)
{
    struct Case {
        const char* name;
        QAudioFormat::SampleFormat format;
        QByteArray bytes;
        std::vector<float> expected;
    };
    // Integers are divided by half their range: 16384 / 32768 and 2^30 / 2^31 both give 0.5.
    // Unsigned bytes are centred on 128 first, so 192 gives 64 / 128 and 0 gives -1. Three bytes
    // of 16-bit data give one sample, and the odd byte is dropped.
    const std::vector<Case> cases = {
        {"float", QAudioFormat::Float, rawSamples<float>({0.25f, -1.0f}), {0.25f, -1.0f}},
        {"16-bit", QAudioFormat::Int16, rawSamples<qint16>({16384, -32768}), {0.5f, -1.0f}},
        {"32-bit", QAudioFormat::Int32, rawSamples<qint32>({1 << 30, 0}), {0.5f, 0.0f}},
        {"8-bit unsigned", QAudioFormat::UInt8, rawSamples<quint8>({192, 0}), {0.5f, -1.0f}},
        {"a partial sample at the end", QAudioFormat::Int16, rawSamples<qint16>({16384}) + "\x01", {0.5f}},
        {"no format", QAudioFormat::Unknown, QByteArray("abcd"), {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::vector<float> samples = QtAudioCapture::floatSamples(testCase.bytes, formatOf(testCase.format));
        // The sizes must match before the loop indexes both vectors.
        ASSERT_EQ(samples.size(), testCase.expected.size());
        for (std::size_t index = 0; index < samples.size(); ++index)
            EXPECT_NEAR(samples[index], testCase.expected[index], 1e-4);
    }
}

TEST(QtAudioCapture, WithoutAMicrophoneThereIsNoInputAndCaptureDoesNotStart)
{
    if (!QMediaDevices::defaultAudioInput().isNull())
        GTEST_SKIP() << "this machine has a microphone";
    QtAudioCapture capture;

    EXPECT_FALSE(capture.inputFormat().hasInput());
    // A failed start returns the message as text instead of throwing, and stop must still be
    // callable afterwards.
    EXPECT_EQ(capture.start(1024, [](const AudioBuffer&) {}), u"未检测到可用麦克风输入设备"_s);
    capture.stop();
}
