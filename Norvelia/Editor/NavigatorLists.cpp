/*
 * Builds the navigator's rows from the script index, the text and the tagged names, and answers
 * questions about lists of rows. namedEntries makes the rows of names, and build puts the numbered
 * headings in front of the tagged scenes. movedNavigatorLists takes the cheaper way after an edit:
 * it makes the name rows again but reuses the heading rows with new positions, and gives up when a
 * row would look different. It relies on the order that build sets up, headings first and tagged
 * scenes last.
 */
#include "Norvelia/Editor/NavigatorLists.h"

#include "Kestrine/Foundation/CanonicalText.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// Pads to two digits and leaves longer numbers whole: 7 gives 07, 100 stays 100.
QString sceneOrdinal(int number)
{
    return QString::number(number).rightJustified(2, u'0');
}

std::optional<NavigatorEntryKind> headingKind(LineRole role)
{
    if (role == LineRole::episode)
        return NavigatorEntryKind::episode;
    if (role == LineRole::scene)
        return NavigatorEntryKind::scene;
    return std::nullopt;
}

NavigatorEntry taggedEntry(const ScriptEntity& entity, const CanonicalText& text, QString mark)
{
    QList<TextRange> occurrences = text.occurrences(entity.name);
    const TextRange location = occurrences.isEmpty() ? TextRange{} : occurrences.first();
    // The count and the first location are taken before the list is moved into the entry.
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
    // A name with a location but no recorded appearances still gets a row, with a count of 1 and
    // an empty occurrence list.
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

// The rows of names: the characters the index found and the tagged names, each on its tab; the scene tab
// holds the tagged scenes alone.
NavigatorLists namedEntries(const ScriptIndex& index, const QString& text, const QList<ScriptEntity>& taggedEntities)
{
    NavigatorLists lists;
    // In composed form, so that a tagged spelling of an indexed name is that name.
    QSet<QString> indexedNames;
    for (const QString& name : index.characters()) {
        if (std::optional<NavigatorEntry> entry = characterEntry(index, name)) {
            indexedNames.insert(name.normalized(QString::NormalizationForm_C));
            lists.characters.append(std::move(*entry));
        }
    }

    if (taggedEntities.isEmpty())
        return lists;
    // Every pause in typing builds the lists again: the whole text is searched only when a name is tagged.
    const CanonicalText searched(text);
    for (const ScriptEntity& entity : taggedEntities) {
        switch (entity.kind) {
        case ScriptEntityKind::scene:
            lists.scenes.append(taggedEntry(entity, searched, u"景"_s));
            break;
        case ScriptEntityKind::character:
            // A tagged name the index already lists as a character gets no second row.
            if (!indexedNames.contains(entity.name.normalized(QString::NormalizationForm_C)))
                lists.characters.append(taggedEntry(entity, searched, u"人"_s));
            break;
        case ScriptEntityKind::prop:
            lists.props.append(taggedEntry(entity, searched, u"器"_s));
            break;
        }
    }
    return lists;
}

}

NavigatorLists NavigatorLists::build(const ScriptIndex& index, const QString& text,
                                     const QList<ScriptEntity>& taggedEntities)
{
    NavigatorLists lists = namedEntries(index, text, taggedEntities);
    QList<NavigatorEntry> scenes;
    // Episodes neither take a number nor restart the count: episode, scene, scene, episode, scene
    // gives 01 and 02, then 03 after the second episode.
    int sceneNumber = 0;
    for (const ScriptLine& line : index.lines()) {
        if (const std::optional<NavigatorEntryKind> kind = headingKind(line.role)) {
            QString number = *kind == NavigatorEntryKind::scene ? sceneOrdinal(++sceneNumber) : QString();
            scenes.append({std::move(number), line.content, line.bodyRange, *kind, 0, {}});
        }
    }
    scenes.append(std::move(lists.scenes));
    lists.scenes = std::move(scenes);
    return lists;
}

std::optional<NavigatorLists> movedNavigatorLists(const NavigatorLists& lists, const ScriptIndex& index,
                                                  const QString& text, const QList<ScriptEntity>& taggedEntities)
{
    NavigatorLists moved = namedEntries(index, text, taggedEntities);
    // What is not a tagged scene must be a heading: 12 old rows and 2 tagged scenes now leave 10.
    // If the number of tagged scenes changed, this count is off, and either the comparison of the
    // tail or the heading walk below fails on it. The negative case is tested first because sliced
    // needs a valid start.
    const qsizetype headingCount = lists.scenes.size() - moved.scenes.size();
    if (headingCount < 0 || !navigatorRowsLookSame(lists.scenes.sliced(headingCount), moved.scenes)
        || !navigatorRowsLookSame(lists.characters, moved.characters)
        || !navigatorRowsLookSame(lists.props, moved.props))
        return std::nullopt;

    // Numbers follow from the kinds in order, so headings of the same kinds and contents look the same.
    QList<NavigatorEntry> scenes = lists.scenes;
    qsizetype row = 0;
    for (const ScriptLine& line : index.lines()) {
        const std::optional<NavigatorEntryKind> kind = headingKind(line.role);
        if (!kind)
            continue;
        // The bound is tested first, so an added heading ends the walk before a tagged row, or a
        // place past the end, is read as a heading.
        if (row == headingCount || scenes.at(row).kind != *kind || scenes.at(row).title != line.content)
            return std::nullopt;
        scenes[row++].location = line.bodyRange;
    }
    // Fewer headings than before leave old rows unmatched, which also calls for a rebuild.
    if (row != headingCount)
        return std::nullopt;
    // The tagged scenes look the same but their positions may have moved, so the new rows replace
    // the old tail.
    std::copy(moved.scenes.cbegin(), moved.scenes.cend(), scenes.begin() + headingCount);
    moved.scenes = std::move(scenes);
    return moved;
}

QList<NavigatorEntry> filteredNavigatorEntries(const QList<NavigatorEntry>& entries, const QString& filterText)
{
    const QString query = filterText.trimmed();
    if (query.isEmpty())
        return entries;
    QList<NavigatorEntry> kept;
    std::copy_if(entries.cbegin(), entries.cend(), std::back_inserter(kept), [&](const NavigatorEntry& entry) {
        // Numbers are compared whole and with their padding: 01 finds the first scene by number, 1
        // does not.
        return CanonicalText(entry.title, Qt::CaseInsensitive).contains(query)
            || (entry.kind == NavigatorEntryKind::scene && entry.number == query);
    });
    return kept;
}

bool navigatorRowsLookSame(const QList<NavigatorEntry>& first, const QList<NavigatorEntry>& second)
{
    // With both ends given, std::equal also reports lists of different lengths as unequal.
    return std::equal(first.cbegin(), first.cend(), second.cbegin(), second.cend(),
                      [](const NavigatorEntry& one, const NavigatorEntry& other) { return one.showsSameAs(other); });
}

// Relies on headings standing in text order, so the first one past the offset ends the search.
// With headings at 0, 40 and 90, offset 50 gives the one at 40. Tagged scenes are skipped, as
// their positions follow no such order. The result indexes the list passed in, so a row of a
// filtered list does not fit the full one.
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
    // The comparison is strict, so repeated steps move on: with occurrences at 5, 20 and 33,
    // offset 20 gives 33 and offset 33 wraps to 5.
    const auto next = std::find_if(occurrences.cbegin(), occurrences.cend(),
                                   [&](const TextRange& occurrence) { return occurrence.location > offset; });
    return next == occurrences.cend() ? occurrences.first() : *next;
}

}
