// Runs one draft store operation in a process of its own, for the tests that need another process or a
// process-wide limit.
//
//   DraftStoreProgram <save|remove|removeIfUnchanged> <folder> [file size limit in bytes]
//     reads the record's JSON from standard input and runs the operation on the store of that folder, with
//     the file-size limit when one is given (SIGXFSZ ignored, so a write past it fails with EFBIG). Exits 0
//     when it succeeds; prints "error <domain> <code>" and exits 1 when it throws.

#include "Kestrine/Drafts/DraftStore.h"
#include "Kestrine/Foundation/Error.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 64;
    const QByteArray operation = argv[1];
    const DraftStore store(QFile::decodeName(argv[2]));
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 64;
    if (argc == 4) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t bytes = QByteArray(argv[3]).toULongLong();
        const rlimit limit {bytes, bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
    }

    try {
        const DraftRecord record = DraftRecord::fromJson(input.readAll());
        if (operation == "save")
            store.save(record);
        else if (operation == "remove")
            store.remove(record.id());
        else if (operation == "removeIfUnchanged")
            store.removeIfUnchanged(record);
        else
            return 64;
    } catch (const Error& error) {
        std::printf("error %s %lld\n", error.domain().toUtf8().constData(), (long long)error.code());
        return 1;
    }
    return 0;
}
