#include "Voice/WhisperModelCheck.h"

#include "Voice/WhisperModelError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Norvelia::WhisperModelCheck {

void checkFile(const QString& path, const WhisperModelFile& expected)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw WhisperModelError(WhisperModelError::Case::missingFile, expected.name);
    if (info.size() != expected.size) {
        throw WhisperModelError(WhisperModelError::Case::sizeMismatch,
            QString::number(info.size()) + u" / "_s + QString::number(expected.size) + u" 字节"_s);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || hash.result().toHex() != expected.sha256)
        throw WhisperModelError(WhisperModelError::Case::checksumMismatch, expected.name);
}

}
