#include "Document/DocumentBuffer.h"

DocumentBuffer::DocumentBuffer()
    : file(QString(), DocumentFile::Encoding::utf8)
{
}

bool DocumentBuffer::setText(const QString& text)
{
    if (text == file.text())
        return false;
    file.setText(text);
    ++revision;
    return true;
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
