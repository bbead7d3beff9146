#include "Document/AtomicFileWriter.h"

#include "Foundation/Error.h"

#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

Error writeError(const QSaveFile& file, const QString& path)
{
    return Error(u"QFileDevice.FileError"_s, file.error(),
        u"无法写入“%1”：%2"_s.arg(QFileInfo(path).fileName(), file.errorString()));
}

}

std::optional<FileStamp> AtomicFileWriter::write(const QString& path, const QByteArray& bytes)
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
    return FileStamp::ofPath(path);
}

}
