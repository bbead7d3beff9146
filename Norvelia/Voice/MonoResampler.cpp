#include "Voice/MonoResampler.h"

#include <samplerate.h>

namespace Norvelia {

std::unique_ptr<MonoResampler> MonoResampler::make(int inputRate, int channelCount)
{
    if (inputRate <= 0 || channelCount <= 0 || !src_is_valid_ratio(double(targetRate) / inputRate))
        return nullptr;
    int error = 0;
    SRC_STATE* state = src_new(SRC_SINC_FASTEST, 1, &error);
    if (!state)
        return nullptr;
    return std::unique_ptr<MonoResampler>(new MonoResampler(state, inputRate, channelCount));
}

MonoResampler::MonoResampler(SRC_STATE* state, int inputRate, int channelCount)
    : state(state)
    , inputRate(inputRate)
    , channelCount(channelCount)
{
}

MonoResampler::~MonoResampler()
{
    src_delete(state);
}

qsizetype MonoResampler::outputCapacity(qsizetype frames, int inputRate)
{
    const auto capacity = quint32(double(frames) * (double(targetRate) / inputRate) + 16);
    return qMax<qsizetype>(capacity, 1);
}

std::vector<float> MonoResampler::convert(const AudioBuffer& buffer)
{
    const qsizetype frames = buffer.frameCount();
    if (buffer.sampleRate != inputRate || buffer.channelCount != channelCount || frames == 0)
        return {};

    std::vector<float> mono(std::size_t(frames), 0.0f);
    for (qsizetype frame = 0; frame < frames; ++frame) {
        float sum = 0;
        for (int channel = 0; channel < channelCount; ++channel)
            sum += buffer.samples[std::size_t(frame * channelCount + channel)];
        mono[std::size_t(frame)] = sum / float(channelCount);
    }

    std::vector<float> output(std::size_t(outputCapacity(frames, inputRate)));
    SRC_DATA data {};
    data.data_in = mono.data();
    data.input_frames = long(frames);
    data.data_out = output.data();
    data.output_frames = long(output.size());
    data.src_ratio = double(targetRate) / inputRate;
    data.end_of_input = 0;
    if (src_process(state, &data) != 0)
        return {};
    output.resize(std::size_t(data.output_frames_gen));
    return output;
}

}
