#include "Document/DocumentBuffer.h"

using namespace Kestrine;

namespace Norvelia {

DocumentBuffer::DocumentBuffer()
    : file(QString(), DocumentFile::Encoding::utf8)
{
}

std::optional<quint64> DocumentBuffer::replaceText(const QString& text)
{
    const std::lock_guard guard(lock);
    if (text == file.text())
        return std::nullopt;
    file.setText(text);
    return ++revision;
}

quint64 DocumentBuffer::replaceFile(DocumentFile newFile)
{
    const std::lock_guard guard(lock);
    file = std::move(newFile);
    return ++revision;
}

std::optional<quint64> DocumentBuffer::fillIfEmpty(DocumentFile newFile)
{
    const std::lock_guard guard(lock);
    if (!file.text().isEmpty())
        return std::nullopt;
    file = std::move(newFile);
    return ++revision;
}

DocumentBuffer::Snapshot DocumentBuffer::snapshot() const
{
    const std::lock_guard guard(lock);
    return {file, revision};
}

quint64 DocumentBuffer::currentRevision() const
{
    const std::lock_guard guard(lock);
    return revision;
}

bool DocumentBuffer::isEmpty() const
{
    const std::lock_guard guard(lock);
    return file.text().isEmpty();
}

}
