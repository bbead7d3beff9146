/*
 * Keeps a document's file and its revision number in step under one mutex. Each change that goes
 * through ends by raising the revision and returning it, while a refused one returns none and
 * leaves both as they were. An editor passes the revision it last saw to replaceRanges, which
 * turns down edits meant for an older state.
 */
#include "Norvelia/Document/DocumentBuffer.h"

#include <utility>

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

std::optional<quint64> DocumentBuffer::replaceRanges(quint64 expectedRevision,
                                                    const QList<Replacement>& replacements, qsizetype resultLength)
{
    const std::lock_guard guard(lock);
    if (revision != expectedRevision || replacements.isEmpty())
        return std::nullopt;
    // Checked whole before the first change, so that a refused list leaves the text as it was.
    qsizetype length = file.text().size();
    for (const Replacement& replacement : replacements) {
        // Comparing with `length - position` avoids a sum that could overflow. In a text of 10
        // units, position 8 with length 3 is refused, since 3 is more than 2.
        if (replacement.position < 0 || replacement.length < 0 || replacement.position > length
            || replacement.length > length - replacement.position)
            return std::nullopt;
        // Later positions count in the text as earlier replacements leave it: putting 5 units in
        // place of 3 turns 10 into 12, so the next may start at 12.
        length += replacement.text.size() - replacement.length;
    }
    if (length != resultLength)
        return std::nullopt;
    // Taken out of the file, the text is edited in place unless a reader still shares it.
    QString text = file.text();
    // Drops the file's share of the string; otherwise the first replace would copy the whole text.
    file.setText({});
    for (const Replacement& replacement : replacements)
        text.replace(replacement.position, replacement.length, replacement.text);
    file.setText(std::move(text));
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
    // Copied under one lock, so the revision belongs to exactly this text.
    return {file, revision};
}

quint64 DocumentBuffer::currentRevision() const
{
    const std::lock_guard guard(lock);
    return revision;
}

QString DocumentBuffer::preferredNewline() const
{
    const std::lock_guard guard(lock);
    return file.preferredNewline();
}

bool DocumentBuffer::isEmpty() const
{
    const std::lock_guard guard(lock);
    return file.text().isEmpty();
}

}
