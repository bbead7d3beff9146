#pragma once

// A dictation engine on fake capture, permissions, clock and tick, with the real Whisper manager and a tiny
// generated model loaded through whisper.cpp (the tests' model: no real one is fetched here), for the
// benchmarks of the offline path.

#include "../tests/Norvelia/Voice/DictationTestDoubles.h"
#include "../tests/Norvelia/Voice/OfflineModelSetup.h"
#include "../tests/Norvelia/Voice/TinyWhisperModel.h"
#include "../tests/support/ManualClock.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

struct OfflineDictation {
    OfflineDictation()
    {
        using namespace Qt::StringLiterals;
        setup.installModel(Kestrine::WhisperModelTier::small, TinyWhisperModel::modelBytes(), u"ggml-small-q8_0.bin"_s);
        setup.choose(Kestrine::VoiceEngineKind::whisperOffline);
        manager = std::make_unique<Norvelia::WhisperOfflineManager>(setup.services());
        VoiceTestSupport::OfflineModelSetup::waitWhileLoading(*manager);
        if (!manager->isModelReady()) {
            std::fprintf(stderr, "the tiny model did not load: %s\n", qPrintable(manager->statusText()));
            std::exit(1);
        }
        engine = std::make_unique<Norvelia::VoiceDictationEngine>(Norvelia::VoiceDictationServices {capture,
            std::make_shared<DictationTestDoubles::FakeMicrophoneAuthorizer>(),
            std::make_shared<DictationTestDoubles::FakeSpeechAuthorizer>(), nullptr, manager.get(), clock});
    }

    VoiceTestSupport::OfflineModelSetup setup;
    std::unique_ptr<Norvelia::WhisperOfflineManager> manager;
    std::shared_ptr<DictationTestDoubles::FakeAudioCapture> capture
        = std::make_shared<DictationTestDoubles::FakeAudioCapture>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<Norvelia::VoiceDictationEngine> engine;
};
