// Builds the script index of a generated 1 MB manuscript (LF and CR LF) and, for scale, splits the same
// text into lines; prints both throughputs and their ratio.

#include "ManuscriptGenerator.h"

#include "Screenplay/ScriptIndex.h"
#include "Screenplay/ScriptText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

constexpr qsizetype manuscriptBytes = 1 << 20;

const QString& manuscript(bool isCrLf)
{
    static const QString lf = ManuscriptGenerator::generate(manuscriptBytes, u"\n"_s);
    static const QString crlf = ManuscriptGenerator::generate(manuscriptBytes, u"\r\n"_s);
    return isCrLf ? crlf : lf;
}

void buildIndex(benchmark::State& state)
{
    const QString& text = manuscript(state.range(0));
    for (auto _ : state) {
        ScriptIndex index(text);
        benchmark::DoNotOptimize(index);
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}

void splitLines(benchmark::State& state)
{
    const QString& text = manuscript(state.range(0));
    for (auto _ : state) {
        QList<LineBounds> lines;
        Screenplay::forEachLine(text, [&lines](const LineBounds& bounds) { lines.append(bounds); });
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}

BENCHMARK(buildIndex)->ArgName("crlf")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(splitLines)->ArgName("crlf")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Keeps the throughput of every run so the summary can set them side by side.
class ThroughputReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> megabytesPerSecond;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("bytes_per_second");
            if (found != run.counters.end())
                megabytesPerSecond[run.benchmark_name()] = found->second.value / 1e6;
        }
    }
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ThroughputReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nManuscript: %.2f MB of UTF-8 (%lld lines)\n", manuscript(false).toUtf8().size() / 1e6,
                static_cast<long long>(ScriptIndex(manuscript(false)).lines().size()));
    for (const char* variant : {"crlf:0", "crlf:1"}) {
        const double index = reporter.megabytesPerSecond[std::string("buildIndex/") + variant];
        const double split = reporter.megabytesPerSecond[std::string("splitLines/") + variant];
        std::printf("%s  index %.1f MB/s   line split %.1f MB/s   index / split %.3f\n",
                    std::string(variant) == "crlf:0" ? "LF   " : "CR LF", index, split,
                    split > 0 ? index / split : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
