/*
 * Averages interleaved frames to mono, then runs them through one libsamplerate state that lives
 * as long as the object. make checks the format and creates the state, the private constructor
 * takes it over, and the destructor frees it. Each convert call continues the stream where the one
 * before left off.
 */
#include "Norvelia/Voice/SamplerateResampler.h"

#include <samplerate.h>

namespace Norvelia {

std::unique_ptr<MonoResampler> SamplerateResampler::make(int inputRate, int channelCount)
{
    if (inputRate <= 0 || channelCount <= 0 || !src_is_valid_ratio(double(targetRate) / inputRate))
        return nullptr;
    int error = 0;
    SRC_STATE* state = src_new(SRC_SINC_FASTEST, 1, &error);
    if (!state)
        return nullptr;
    return std::unique_ptr<MonoResampler>(new SamplerateResampler(state, inputRate, channelCount));
}

SamplerateResampler::SamplerateResampler(SRC_STATE* state, int inputRate, int channelCount)
    : state(state)
    , inputRate(inputRate)
    , channelCount(channelCount)
{
}

SamplerateResampler::~SamplerateResampler()
{
    src_delete(state);
}

std::vector<float> SamplerateResampler::convert(const AudioBuffer& buffer)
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

    // For 480 frames at 48 kHz the room is 160 + 16 = 176 samples; the resize at the end cuts it
    // to what came out.
    std::vector<float> output(std::size_t(outputCapacity(frames, inputRate)));
    SRC_DATA data {};
    data.data_in = mono.data();
    data.input_frames = long(frames);
    data.data_out = output.data();
    data.output_frames = long(output.size());
    data.src_ratio = double(targetRate) / inputRate;
    // Zero tells libsamplerate that more audio follows, so it may hold back samples its filter
    // still needs and give them with a later buffer.
    data.end_of_input = 0;
    if (src_process(state, &data) != 0)
        return {};
    output.resize(std::size_t(data.output_frames_gen));
    return output;
}

}
