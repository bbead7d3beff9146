// A second load of an unchanged offline model: the check that lets a recorded model through against a full
// SHA-256 of the same file, in one run, on a file of the small model's size (264,464,607 bytes; the real
// model is not fetched here, so the file is generated and its first check writes the "<model>.checked"
// record, as the first load does). The file was just written, so all read it from the page cache. The
// aim is that the second load hashes nothing and checks in under half a second. The full hash reports its
// progress piece by piece, against Qt's hash of the whole file, which reports nothing.

#include "Norvelia/Voice/WhisperModelCheck.h"
#include "TimeReporter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

constexpr qint64 smallModelSize = 264'464'607;
constexpr double aimSeconds = 0.5;

// The generated model, checked once so that its record exists.
struct GeneratedModel {
    GeneratedModel()
    {
        expected.name = u"ggml-small-q8_0.bin"_s;
        expected.size = smallModelSize;
        path = folder.filePath(expected.name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        QByteArray block(1 << 20, Qt::Uninitialized);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / int(sizeof(quint32)));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (qint64 written = 0; written < smallModelSize; written += block.size()) {
            const QByteArrayView part(block.constData(), std::min<qint64>(block.size(), smallModelSize - written));
            file.write(part.data(), part.size());
            hash.addData(part);
        }
        file.close();
        expected.sha256 = hash.result().toHex();
        WhisperModelCheck::checkFile(path, expected);
        if (!QFile::exists(WhisperModelCheck::recordPath(path))) {
            std::fprintf(stderr, "the first check wrote no record\n");
            std::exit(1);
        }
    }

    QTemporaryDir folder;
    QString path;
    WhisperModelFile expected;
};

GeneratedModel& model()
{
    static GeneratedModel generated;
    return generated;
}

int hashesInSecondLoads = 0;

void secondLoadCheck(benchmark::State& state)
{
    GeneratedModel& generated = model();
    const WhisperModelCheck::Hasher countingHash = [](QIODevice& device, const WhisperModelCheck::Progress&) {
        ++hashesInSecondLoads;
        return WhisperModelCheck::sha256(device);
    };
    for (auto _ : state)
        WhisperModelCheck::checkFile(generated.path, generated.expected, countingHash);
    state.counters["fullHashes"] = hashesInSecondLoads;
}

// The check's own hash, read a piece at a time with a report after each piece.
void fullSha256(benchmark::State& state)
{
    GeneratedModel& generated = model();
    int reports = 0;
    for (auto _ : state) {
        QFile file(generated.path);
        if (!file.open(QIODevice::ReadOnly)
            || WhisperModelCheck::sha256(file, [&](double) { ++reports; }) != generated.expected.sha256)
            state.SkipWithError("the hash does not match");
    }
    state.counters["reports"] = double(reports) / double(state.iterations());
}

// Qt's hash of the whole device in one call, which reports nothing: what the reports are measured against.
void qtSha256(benchmark::State& state)
{
    GeneratedModel& generated = model();
    for (auto _ : state) {
        QFile file(generated.path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)
            || hash.result().toHex() != generated.expected.sha256)
            state.SkipWithError("the hash does not match");
    }
}

BENCHMARK(secondLoadCheck)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(fullSha256)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(qtSha256)->Unit(benchmark::kMillisecond)->Iterations(3);

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    model();
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double check = reporter.timeOf("secondLoadCheck");
    const double hash = reporter.timeOf("fullSha256");
    const double qtHash = reporter.timeOf("qtSha256");
    std::printf("second load of an unchanged %lld-byte model: %.3f ms with %d full hashes "
                "(aim: under %.0f ms, no full hash); a full SHA-256 of the same file: %.1f ms with progress "
                "reports, %.1f ms by Qt's reading without them\n",
        static_cast<long long>(smallModelSize), check, hashesInSecondLoads, aimSeconds * 1000, hash, qtHash);
    return 0;
}
