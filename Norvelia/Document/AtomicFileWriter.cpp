#include "Norvelia/Document/AtomicFileWriter.h"

#include "Kestrine/Files/AtomicWrite.h"
#include "Kestrine/Foundation/Error.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

std::optional<FileStamp> AtomicFileWriter::write(const QString& path, const QByteArray& bytes)
{
    try {
        return AtomicWrite::replaceFile(
            path, bytes, {.temporaryPrefix = u".norvelia-save-"_s, .followsSymbolicLinks = true, .keepsReadOnlyTarget = true});
    } catch (const Error& error) {
        throw Error::posix(int(error.code()), u"无法写入“%1”"_s.arg(QFileInfo(path).fileName()));
    }
}

}
