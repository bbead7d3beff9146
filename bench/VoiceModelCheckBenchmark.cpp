// A second load of an unchanged offline model: the check that lets a recorded model through against a full
// SHA-256 of the same file, in one run, on a file of the small model's size (264,464,607 bytes; the real
// model is not fetched here, so the file is generated and its first check writes the "<model>.checked"
// record, as the first load does). The file was just written, so both read it from the page cache. The
// aim is that the second load hashes nothing and checks in under half a second.

#include "TimeReporter.h"
#include "Voice/WhisperModelCheck.h"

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
    const WhisperModelCheck::Hasher countingHash = [](QIODevice& device) {
        ++hashesInSecondLoads;
        return WhisperModelCheck::sha256(device);
    };
    for (auto _ : state)
        WhisperModelCheck::checkFile(generated.path, generated.expected, countingHash);
    state.counters["fullHashes"] = hashesInSecondLoads;
}

void fullSha256(benchmark::State& state)
{
    GeneratedModel& generated = model();
    for (auto _ : state) {
        QFile file(generated.path);
        if (!file.open(QIODevice::ReadOnly) || WhisperModelCheck::sha256(file) != generated.expected.sha256)
            state.SkipWithError("the hash does not match");
    }
}

BENCHMARK(secondLoadCheck)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(fullSha256)->Unit(benchmark::kMillisecond)->Iterations(5);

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
    std::printf("second load of an unchanged %lld-byte model: %.3f ms with %d full hashes "
                "(aim: under %.0f ms, no full hash); a full SHA-256 of the same file: %.1f ms\n",
        static_cast<long long>(smallModelSize), check, hashesInSecondLoads, aimSeconds * 1000, hash);
    return 0;
}
