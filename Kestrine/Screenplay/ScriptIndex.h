#pragma once

#include "Kestrine/Screenplay/ScriptLine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Kestrine {

// One appearance of a character: the scene it falls in (the number of scene headings up to and including
// the one that opens the scene; 0 before the first) and the body range of the line that names it.
struct CharacterAppearance {
    int sceneNumber = 0;
    TextRange range;

    friend bool operator==(const CharacterAppearance&, const CharacterAppearance&) = default;
};

// The parsed form of one manuscript text: every line classified, the front-matter entries, the scenes,
// the characters with their first location and their appearances per scene, the note lines and the
// character count. Built once from the text alone and never changed: a new text means a new index, either
// built in full or worked out from the index of the text before an edit, which classifies only the lines
// the edit reaches. Copies share the built data and may be handed between threads.
class ScriptIndex {
public:
    struct NextAppearance {
        CharacterAppearance appearance;
        int ordinal = 0;
        int total = 0;
    };

    ScriptIndex();
    explicit ScriptIndex(const QString& text);

    // The index of `text`, which is this index's source with the units of `replaced` replaced by
    // `insertedLength` others; equal to ScriptIndex(text). An edit that does not fit the source, or replaces
    // all of it, gives a full build.
    ScriptIndex afterEdit(const QString& text, TextRange replaced, qsizetype insertedLength) const;
    // The same, with the edit taken as the span between the text's common start and end with the source.
    ScriptIndex afterEdit(const QString& text) const;

    const QList<ScriptLine>& lines() const { return data->lines; }
    const QHash<QString, QString>& metadata() const { return data->metadata; }
    const QList<ScriptLine>& scenes() const { return data->scenes; }
    // Sorted in the Chinese (pinyin) collation order.
    const QStringList& characters() const { return data->characters; }
    const QHash<QString, TextRange>& characterLocations() const { return data->characterLocations; }
    const QHash<QString, QList<CharacterAppearance>>& characterAppearances() const
    {
        return data->characterAppearances;
    }
    qsizetype characterCount() const { return data->characterCount; }
    const QString& source() const { return data->source; }
    const QList<TextRange>& noteRanges() const { return data->noteRanges; }

    // The line whose range contains the offset: a terminator belongs to its line and the text's length to
    // the last line. None for a negative offset or one past the end of the last line.
    std::optional<ScriptLine> line(qsizetype utf16Offset) const;

    // The name's first appearance after the offset with its ordinal (from 1) and the number of
    // appearances, wrapping around to the first; none when the name has no appearance.
    std::optional<NextAppearance> nextAppearance(const QString& name, qsizetype afterUTF16) const;

    // The text without its note lines and with "**bold**" markers stripped.
    QString cleanMarkdown(const QString& text) const;

private:
    struct Data {
        QList<ScriptLine> lines;
        QHash<QString, QString> metadata;
        QList<ScriptLine> scenes;
        QStringList characters;
        QHash<QString, TextRange> characterLocations;
        QHash<QString, QList<CharacterAppearance>> characterAppearances;
        qsizetype characterCount = 0;
        QString source;
        QList<TextRange> noteRanges;
        std::optional<TextRange> frontMatter;
        // The names in the order of their first appearance: the tie order of `characters`.
        QStringList namesInOrder;
    };

    class Update;
    explicit ScriptIndex(std::shared_ptr<const Data> built);

    std::shared_ptr<const Data> data;
};

}
