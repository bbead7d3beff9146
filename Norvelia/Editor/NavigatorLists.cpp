#include "Editor/NavigatorLists.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

QString sceneOrdinal(int number)
{
    return QString::number(number).rightJustified(2, u'0');
}

NavigatorEntry headingEntry(const ScriptLine& line, NavigatorEntryKind kind, QString number)
{
    return {std::move(number), line.content, line.bodyRange, kind, 0, {line.bodyRange}};
}

NavigatorEntry taggedEntry(const ScriptEntity& entity, const QString& text, QString mark)
{
    QList<TextRange> occurrences = taggedNameOccurrences(entity.name, text);
    const TextRange location = occurrences.isEmpty() ? TextRange{} : occurrences.first();
    const int count = int(occurrences.size());
    return {std::move(mark), entity.name, location, navigatorTaggedKind(entity.kind), count, std::move(occurrences)};
}

std::optional<NavigatorEntry> characterEntry(const ScriptIndex& index, const QString& name)
{
    const auto location = index.characterLocations().constFind(name);
    if (location == index.characterLocations().cend())
        return std::nullopt;
    NavigatorEntry entry{{}, name, *location, NavigatorEntryKind::character, 1, {}};
    const QList<CharacterAppearance> appearances = index.characterAppearances().value(name);
    if (appearances.isEmpty())
        return entry;
    if (appearances.first().sceneNumber > 0)
        entry.number = sceneOrdinal(appearances.first().sceneNumber);
    entry.count = int(appearances.size());
    entry.occurrences.reserve(appearances.size());
    for (const CharacterAppearance& appearance : appearances)
        entry.occurrences.append(appearance.range);
    return entry;
}

}

NavigatorLists NavigatorLists::build(const ScriptIndex& index, const QString& text,
                                     const QList<ScriptEntity>& taggedEntities)
{
    NavigatorLists lists;
    int sceneNumber = 0;
    for (const ScriptLine& line : index.lines()) {
        if (line.role == LineRole::episode)
            lists.scenes.append(headingEntry(line, NavigatorEntryKind::episode, {}));
        else if (line.role == LineRole::scene)
            lists.scenes.append(headingEntry(line, NavigatorEntryKind::scene, sceneOrdinal(++sceneNumber)));
    }

    QSet<QString> indexedNames;
    for (const QString& name : index.characters()) {
        if (std::optional<NavigatorEntry> entry = characterEntry(index, name)) {
            indexedNames.insert(name);
            lists.characters.append(std::move(*entry));
        }
    }

    for (const ScriptEntity& entity : taggedEntities) {
        switch (entity.kind) {
        case ScriptEntityKind::scene:
            lists.scenes.append(taggedEntry(entity, text, u"景"_s));
            break;
        case ScriptEntityKind::character:
            if (!indexedNames.contains(entity.name))
                lists.characters.append(taggedEntry(entity, text, u"人"_s));
            break;
        case ScriptEntityKind::prop:
            lists.props.append(taggedEntry(entity, text, u"器"_s));
            break;
        }
    }
    return lists;
}

QList<TextRange> taggedNameOccurrences(const QString& name, const QString& text)
{
    QList<TextRange> occurrences;
    if (name.isEmpty() || text.isEmpty())
        return occurrences;
    for (qsizetype found = text.indexOf(name); found >= 0; found = text.indexOf(name, found + name.size()))
        occurrences.append({found, name.size()});
    return occurrences;
}

QList<NavigatorEntry> filteredNavigatorEntries(const QList<NavigatorEntry>& entries, const QString& filterText)
{
    const QString query = filterText.trimmed();
    if (query.isEmpty())
        return entries;
    QList<NavigatorEntry> kept;
    std::copy_if(entries.cbegin(), entries.cend(), std::back_inserter(kept), [&](const NavigatorEntry& entry) {
        return entry.title.contains(query, Qt::CaseInsensitive)
            || (entry.kind == NavigatorEntryKind::scene && entry.number == query);
    });
    return kept;
}

bool navigatorRowsLookSame(const QList<NavigatorEntry>& first, const QList<NavigatorEntry>& second)
{
    return std::equal(first.cbegin(), first.cend(), second.cbegin(), second.cend(),
                      [](const NavigatorEntry& one, const NavigatorEntry& other) { return one.showsSameAs(other); });
}

std::optional<int> navigatorHeadingRow(const QList<NavigatorEntry>& entries, qsizetype offset)
{
    std::optional<int> row;
    for (int position = 0; position < entries.size(); ++position) {
        const NavigatorEntry& entry = entries[position];
        if (!entry.isHeading())
            continue;
        if (entry.location.location > offset)
            break;
        row = position;
    }
    return row;
}

std::optional<TextRange> nextOccurrenceAfter(const QList<TextRange>& occurrences, qsizetype offset)
{
    if (occurrences.isEmpty())
        return std::nullopt;
    const auto next = std::find_if(occurrences.cbegin(), occurrences.cend(),
                                   [&](const TextRange& occurrence) { return occurrence.location > offset; });
    return next == occurrences.cend() ? occurrences.first() : *next;
}

}
