// Exports the generated 1 MB manuscript to PDF and to Word; prints pages per second for the PDF and the
// manuscript's megabytes per second for Word.

#include "ManuscriptGenerator.h"

#include "Kestrine/ManuscriptExport/ManuscriptExport.h"

#include <benchmark/benchmark.h>

#include <QRegularExpression>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

const QString& manuscript()
{
    static const QString text = ManuscriptGenerator::generate(1 << 20, u"\n"_s);
    return text;
}

qsizetype manuscriptBytes()
{
    static const qsizetype bytes = manuscript().toUtf8().size();
    return bytes;
}

// Page objects of the PDF ("/Type /Page", not the "/Type /Pages" tree).
qsizetype pageCount(const QByteArray& pdf)
{
    static const QRegularExpression pageObject(u"/Type\\s*/Page(?!s)"_s);
    return QString::fromLatin1(pdf).count(pageObject);
}

void exportPdf(benchmark::State& state)
{
    qsizetype pages = 0;
    for (auto _ : state) {
        const QByteArray pdf = ManuscriptExport::pdf(manuscript());
        state.PauseTiming();
        pages = pageCount(pdf);
        state.ResumeTiming();
    }
    state.counters["pages"] = double(pages);
    state.counters["pages_per_second"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void exportDocx(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray docx = ManuscriptExport::docx(manuscript());
        benchmark::DoNotOptimize(docx);
    }
    state.SetBytesProcessed(state.iterations() * manuscriptBytes());
}

BENCHMARK(exportPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(exportDocx)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("Manuscript: %.2f MB of UTF-8\n", manuscriptBytes() / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
