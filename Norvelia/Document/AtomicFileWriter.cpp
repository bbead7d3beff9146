#include "Norvelia/Document/AtomicFileWriter.h"

#include "Kestrine/Files/AtomicWrite.h"

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

std::optional<FileStamp> AtomicFileWriter::write(int folder, const QString& name, const QByteArray& bytes)
{
    try {
        return AtomicWrite::replaceFile(
            folder, name, bytes, {.temporaryPrefix = u".norvelia-save-"_s, .keepsReadOnlyTarget = true});
    } catch (const Error& error) {
        throw writeFailure(int(error.code()), name);
    }
}

Error AtomicFileWriter::writeFailure(int code, const QString& name)
{
    return Error::posix(code, u"无法写入“%1”"_s.arg(name));
}

}
