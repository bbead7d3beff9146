// Ctrl+R to listening with the offline model already loaded: an editor's voice writing (script view, voice
// bar, dictation engine) in a shown window, Ctrl+R bound as the program's menu binds it, the real Whisper
// manager with a tiny generated model loaded through whisper.cpp, and fake audio capture and permissions.
// Timed from the key press until the engine reports that it listens; leaving voice writing between presses
// is not timed. The aim is under 150 ms.

#include "Norvelia/Editor/EditorVoiceWriting.h"
#include "Norvelia/Editor/EditorVoiceWritingTexts.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/Voice/VoicePresetStore.h"
#include "Norvelia/Voice/VoiceWritingBar.h"
#include "EditorSession.h"
#include "OfflineDictation.h"
#include "TimeReporter.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDeadlineTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace DictationTestDoubles;

namespace {

constexpr double aimMilliseconds = 150;

using State = VoiceDictationEngine::State;

double slowestPress = 0;

// The offline dictation under an editor's voice writing in a shown window.
struct VoiceWritingWindow : OfflineDictation {
    VoiceWritingWindow()
    {
        page = new ScriptTextView(EditorSession::idleTurns(), &window);
        bar = new VoiceWritingBar(&window);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(page);
        column->addWidget(bar);
        page->setRawText(u"!内 客厅 日\n+他走进来。"_s);
        index = ScriptIndex(page->toRawText());
        page->applyStyledIndex(index, false, false, true);

        voice = std::make_unique<EditorVoiceWriting>(*page, *engine,
            EditorVoiceWritingServices {presetStore, clock, [this]() -> const ScriptIndex& { return index; }, {}});
        QObject::connect(voice.get(), &EditorVoiceWriting::parseRequested, [this] { index = ScriptIndex(page->toRawText()); });
        voice->setVoiceBar(bar);
        // The engine's report goes to the editor first (connected before), as always, then to the stopwatch.
        QObject::connect(engine.get(), &VoiceDictationEngine::onStateChange, [this](const State& state) {
            if (state == State::listening())
                listeningAt = std::chrono::steady_clock::now();
        });

        auto* toggle = new QAction(&window);
        toggle->setShortcut(voiceWritingShortcut);
        QObject::connect(toggle, &QAction::triggered, [this] { voice->toggleVoiceWriting(); });
        window.addAction(toggle);

        window.resize(1000, 600);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) {
            std::fprintf(stderr, "the window did not become active\n");
            std::exit(1);
        }
        page->setFocus();
    }

    VoicePresetStore presetStore {Settings::inFile(setup.folder.filePath(u"presets.ini"_s))};
    ScriptIndex index;
    // Goes before the engine and the fakes it works with, and after the voice writing on its views.
    QWidget window;
    ScriptTextView* page = nullptr;
    VoiceWritingBar* bar = nullptr;
    std::unique_ptr<EditorVoiceWriting> voice;
    std::optional<std::chrono::steady_clock::time_point> listeningAt;
};

void ctrlRToListening(benchmark::State& state)
{
    VoiceWritingWindow editor;
    double slowest = 0;
    for (auto _ : state) {
        editor.listeningAt.reset();
        const auto pressed = std::chrono::steady_clock::now();
        QTest::keyClick(editor.page, Qt::Key_R, Qt::ControlModifier);
        const QDeadlineTimer deadline(10000);
        while (!editor.listeningAt && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!editor.listeningAt) {
            state.SkipWithError("the engine never listened");
            break;
        }
        const double seconds = std::chrono::duration<double>(*editor.listeningAt - pressed).count();
        slowest = std::max(slowest, seconds);
        state.SetIterationTime(seconds);
        editor.voice->exitVoiceWriting();
        deliverPostedEvents();
    }
    state.counters["slowestMilliseconds"] = slowest * 1e3;
    slowestPress = slowest * 1e3;
}

BENCHMARK(ctrlRToListening)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("Ctrl+R to listening with the model loaded: %.2f ms on average, %.2f ms at most (aim: under %.0f ms)\n",
        reporter.timeOf("ctrlRToListening"), slowestPress, aimMilliseconds);
    return 0;
}
