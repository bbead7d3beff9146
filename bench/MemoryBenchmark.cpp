// The resident memory with the 1 MB manuscript open: in the editor window, and for scale in a bare QTextEdit
// and a bare QPlainTextEdit holding the same text. Each contestant lives in a process of its own (this
// program runs itself with "--resident=<contestant>"), so that one's memory never counts for another: it
// shows the text, lets the layout and the window's indexing finish, lays out the whole text and reads VmRSS
// and VmHWM (the peak) from /proc/self/status. The median of three processes is reported, in MB.

#include "EditorSession.h"
#include "ManuscriptGenerator.h"
#include "PaintClock.h"

#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/View/ScriptTextView.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype manuscriptBytes = 1 << 20;
constexpr int processes = 3;
constexpr std::chrono::milliseconds settleTime = 500ms;

const char* const contestants[] = {"editorWindow", "bareTextEdit", "barePlainTextEdit"};

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMegabytes(const QByteArray& field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void layOutEverything(QTextDocument& document)
{
    benchmark::DoNotOptimize(document.documentLayout()->documentSize());
}

// Shows the text in a bare editor of the editor window's size, laid out.
template <typename Edit>
std::unique_ptr<Edit> showBareEdit(const QString& text)
{
    auto edit = std::make_unique<Edit>();
    edit->resize(EditorSession::windowSize);
    edit->show();
    edit->setPlainText(text);
    idle(settleTime);
    layOutEverything(*edit->document());
    return edit;
}

void printResident()
{
    idle(settleTime);
    std::printf("%.2f %.2f\n", statusMegabytes("VmRSS"), statusMegabytes("VmHWM"));
}

// The child: shows the contestant, settles and prints its resident and peak memory.
int measureResident(const QByteArray& contestant)
{
    const QString text = ManuscriptGenerator::generate(manuscriptBytes, u"\n"_s);
    if (contestant == "editorWindow") {
        EditorWindow& window = EditorSession::openWindow(text);
        idle(settleTime, [&window] { return window.isIndexCurrent(); });
        layOutEverything(*window.textView()->document());
        printResident();
        EditorSession::closeWindow(window);
    } else if (contestant == "bareTextEdit") {
        const auto edit = showBareEdit<QTextEdit>(text);
        printResident();
    } else if (contestant == "barePlainTextEdit") {
        const auto edit = showBareEdit<QPlainTextEdit>(text);
        printResident();
    } else {
        return 2;
    }
    return 0;
}

// Runs the contestant's process a few times; the medians of its resident and peak memory.
void residentMemory(benchmark::State& state)
{
    const char* contestant = contestants[state.range(0)];
    std::vector<double> resident;
    std::vector<double> peak;
    for (auto _ : state) {
        for (int run = 0; run < processes; ++run) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {u"--resident="_s + QLatin1StringView(contestant)});
            const QList<QByteArray> figures = child.waitForFinished(300000) && child.exitCode() == 0
                ? child.readAllStandardOutput().trimmed().split(' ')
                : QList<QByteArray>();
            if (figures.size() != 2) {
                state.SkipWithError("The measuring process failed");
                return;
            }
            resident.push_back(figures[0].toDouble());
            peak.push_back(figures[1].toDouble());
        }
    }
    std::sort(resident.begin(), resident.end());
    std::sort(peak.begin(), peak.end());
    state.SetLabel(contestant);
    state.counters["rssMB"] = resident[resident.size() / 2];
    state.counters["peakMB"] = peak[peak.size() / 2];
}

BENCHMARK(residentMemory)->ArgName("contestant")->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EditorSession::useTemporaryHome();
    PaintClockApplication application(argc, argv);
    if (argc == 2 && QByteArray(argv[1]).startsWith("--resident=")) {
        const std::unique_ptr<DocumentController> documents = EditorSession::startDocuments();
        return measureResident(QByteArray(argv[1]).mid(11));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
