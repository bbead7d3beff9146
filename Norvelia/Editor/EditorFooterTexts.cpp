/*
 * Turns index figures and document names into footer texts and store keys, through functions that
 * keep no state.
 */
#include "Norvelia/Editor/EditorFooterTexts.h"

#include "Norvelia/Document/ScriptEntityStore.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Norvelia {

QString countLabelText(const Kestrine::ScriptIndex& index, bool isNoteMode)
{
    if (isNoteMode)
        return u"·  %1 字"_s.arg(index.characterCount());
    return u"·  %1 场  ·  %2 字"_s.arg(index.scenes().size()).arg(index.characterCount());
}

QString cornerLabelText(const Kestrine::ScriptIndex& index, bool isNoteMode)
{
    if (isNoteMode)
        return u"笔记 · %1 字"_s.arg(index.characterCount());
    // An index without scenes counts as one here, whereas countLabelText shows the 0.
    const qsizetype scenes = std::max<qsizetype>(index.scenes().size(), 1);
    // Pads to two digits: 3 becomes "03", while 120 stays whole.
    return u"%1 场 · %2 字"_s.arg(scenes, 2, 10, QChar(u'0')).arg(index.characterCount());
}

qsizetype linesStartingAtOrBefore(const Kestrine::ScriptIndex& index, qsizetype caret)
{
    const auto& lines = index.lines();
    // The search relies on lines sorted by start. With starts 0, 10 and 25 and the caret at 10,
    // the first later start is 25, at position 2, so the answer is 2.
    const auto after = std::upper_bound(lines.cbegin(), lines.cend(), caret,
        [](qsizetype position, const Kestrine::ScriptLine& line) { return position < line.range.location; });
    return after - lines.cbegin();
}

QString locationLabelText(qsizetype lineCount)
{
    return u"第 %1 行"_s.arg(std::max<qsizetype>(lineCount, 1));
}

QString entityDocumentKey(const QString& filePath, const QString& displayName)
{
    // Cleaning makes different spellings of a path share one key: "/a//b/../c" becomes "/a/c".
    if (!filePath.isEmpty())
        return ScriptEntityStore::fileKeyPrefix + QDir::cleanPath(QDir::fromNativeSeparators(filePath));
    return ScriptEntityStore::untitledKeyPrefix + (displayName.isEmpty() ? u"untitled"_s : displayName);
}

}
