#pragma once

#include "Norvelia/Voice/MonoResampler.h"

typedef struct SRC_STATE_tag SRC_STATE;

namespace Norvelia {

// The mono resampler on libsamplerate, in the voice engine's module.
class SamplerateResampler final : public MonoResampler {
public:
    // A converter from the rate and channel count, or none when libsamplerate cannot convert from it.
    static std::unique_ptr<MonoResampler> make(int inputRate, int channelCount);

    ~SamplerateResampler() override;
    SamplerateResampler(const SamplerateResampler&) = delete;
    SamplerateResampler& operator=(const SamplerateResampler&) = delete;

    std::vector<float> convert(const AudioBuffer& buffer) override;

private:
    SamplerateResampler(SRC_STATE* state, int inputRate, int channelCount);

    SRC_STATE* state;
    int inputRate;
    int channelCount;
};

}
