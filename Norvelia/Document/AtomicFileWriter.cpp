#include "Document/AtomicFileWriter.h"

#include "Error.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

Error writeError(const QSaveFile& file, const QString& path)
{
    return Error(QStringLiteral("QFileDevice.FileError"), file.error(),
        QStringLiteral("无法写入“%1”：%2").arg(QFileInfo(path).fileName(), file.errorString()));
}

}

void AtomicFileWriter::write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw writeError(file, path);
    if (file.write(bytes) != bytes.size()) {
        const Error error = writeError(file, path);
        file.cancelWriting();
        throw error;
    }
    if (!file.commit())
        throw writeError(file, path);
}
