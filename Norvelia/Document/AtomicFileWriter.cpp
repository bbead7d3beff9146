#include "Norvelia/Document/AtomicFileWriter.h"

#include "Kestrine/Files/AtomicWrite.h"

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

const QString temporaryPrefix = u".norvelia-save-"_s;

}

std::optional<FileStamp> AtomicFileWriter::write(
    int folder, const QString& name, const QByteArray& bytes, std::optional<mode_t> newFilePermissions)
{
    try {
        return AtomicWrite::replaceFile(folder, name, bytes,
            {.temporaryPrefix = temporaryPrefix,
                .newFilePermissions = newFilePermissions,
                .keepsReadOnlyTarget = true,
                .locksTemporary = true});
    } catch (const Error& error) {
        throw writeFailure(int(error.code()), name);
    }
}

void AtomicFileWriter::removeLeftoverTemporaries(int folder)
{
    AtomicWrite::removeLeftoverTemporaries(folder, temporaryPrefix);
}

Error AtomicFileWriter::writeFailure(int code, const QString& name)
{
    return Error::posix(code, u"无法写入“%1”"_s.arg(name));
}

}
