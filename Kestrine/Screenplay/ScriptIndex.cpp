#include "Screenplay/ScriptIndex.h"

#include "Screenplay/FrontMatter.h"
#include "Screenplay/LineClassifier.h"
#include "Foundation/PatternMatching.h"
#include "Screenplay/ScriptPatterns.h"
#include "Screenplay/ScriptText.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

// What a line adds to the manuscript's character count: its UTF-16 units that are neither white space
// nor U+FEFF (a scalar above U+FFFF counts 2, as its surrogate pair).
qsizetype countedCharacters(QStringView line)
{
    qsizetype count = 0;
    for (QChar unit : line)
        count += Screenplay::isTrimCharacter(unit.unicode()) ? 0 : 1;
    return count;
}

// Chinese names in pinyin order. A collator is not shared between threads, so each thread keeps one.
void sortNames(QStringList& names)
{
    thread_local const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& left, const QString& right) { return collator.compare(left, right) < 0; });
}

}

ScriptIndex::ScriptIndex()
    : ScriptIndex(QString())
{
}

ScriptIndex::ScriptIndex(const QString& text)
{
    using namespace Screenplay;

    auto built = std::make_shared<Data>();
    built->source = text;
    const QStringView view(text);
    const std::optional<TextRange> frontMatter = frontMatterRange(view);
    bool isDialogueContext = false;
    QStringList namesInOrder;

    // One hash lookup per named line: each name gets a slot, and the dictionaries are filled once at the
    // end from the (few) distinct names.
    struct NameSlot {
        TextRange location;
        QList<CharacterAppearance> appearances;
    };
    QHash<QString, qsizetype> slotOfName;
    std::vector<NameSlot> nameSlots;
    const auto addName = [&](const QString& name, TextRange bodyRange) {
        if (name.isEmpty())
            return;
        const int sceneNumber = int(built->scenes.size());
        auto found = slotOfName.find(name);
        if (found == slotOfName.end()) {
            found = slotOfName.insert(name, qsizetype(nameSlots.size()));
            nameSlots.push_back(NameSlot{bodyRange, {}});
            namesInOrder.append(name);
        }
        QList<CharacterAppearance>& appearances = nameSlots[*found].appearances;
        if (appearances.isEmpty() || appearances.last().sceneNumber != sceneNumber)
            appearances.append(CharacterAppearance{sceneNumber, bodyRange});
    };

    built->lines.reserve(view.count(u'\n') + 1);
    forEachLine(view, [&](const LineBounds& bounds) {
        const QStringView line = trimmed(view.sliced(bounds.body.location, bounds.body.length));

        if (frontMatter && frontMatter->contains(bounds.full.location)) {
            const std::optional<MarkedLine> marked = parseMarkedLine(line);
            if (marked && marked->role == LineRole::note)
                built->noteRanges.append(bounds.full);
            else if (auto entry = frontMatterEntry(line))
                built->metadata.insert(entry->first, entry->second);
            built->lines.append(ScriptLine{LineRole::meta, line.toString(), bounds.full, bounds.body});
            return;
        }

        ScriptLine scriptLine{LineRole::blank, {}, bounds.full, bounds.body};
        if (std::optional<MarkedLine> marked = parseMarkedLine(line)) {
            scriptLine.role = marked->role;
            scriptLine.content = std::move(marked->content);
            isDialogueContext = marked->role == LineRole::character || marked->role == LineRole::paren;
        } else {
            scriptLine.role = implicitRole(line, isDialogueContext);
            scriptLine.content = line.toString();
            if (scriptLine.role == LineRole::blank)
                isDialogueContext = false;
        }
        built->lines.append(scriptLine);

        switch (scriptLine.role) {
        case LineRole::scene:
            built->scenes.append(scriptLine);
            break;
        case LineRole::note:
            built->noteRanges.append(bounds.full);
            return;
        case LineRole::character:
            addName(cueName(scriptLine.content), bounds.body);
            break;
        case LineRole::action:
            for (const QString& name : mentionedCharacters(scriptLine.content))
                addName(name, bounds.body);
            break;
        default:
            break;
        }
        built->characterCount += countedCharacters(line);
    });

    built->characterLocations.reserve(namesInOrder.size());
    built->characterAppearances.reserve(namesInOrder.size());
    for (qsizetype slot = 0; slot < namesInOrder.size(); ++slot) {
        built->characterLocations.insert(namesInOrder[slot], nameSlots[slot].location);
        built->characterAppearances.insert(namesInOrder[slot], std::move(nameSlots[slot].appearances));
    }
    sortNames(namesInOrder);
    built->characters = std::move(namesInOrder);
    data = std::move(built);
}

std::optional<ScriptLine> ScriptIndex::line(qsizetype utf16Offset) const
{
    const QList<ScriptLine>& all = data->lines;
    if (utf16Offset < 0 || all.isEmpty() || utf16Offset > all.last().range.end())
        return std::nullopt;
    const auto after = std::upper_bound(all.cbegin(), all.cend(), utf16Offset,
                                        [](qsizetype offset, const ScriptLine& candidate) {
                                            return offset < candidate.range.location;
                                        });
    if (after == all.cbegin())
        return std::nullopt;
    return *std::prev(after);
}

std::optional<ScriptIndex::NextAppearance> ScriptIndex::nextAppearance(const QString& name,
                                                                       qsizetype afterUTF16) const
{
    const auto found = data->characterAppearances.constFind(name);
    if (found == data->characterAppearances.cend() || found->isEmpty())
        return std::nullopt;
    const QList<CharacterAppearance>& appearances = *found;
    const int total = int(appearances.size());
    for (int position = 0; position < total; ++position) {
        if (appearances[position].range.location > afterUTF16)
            return NextAppearance{appearances[position], position + 1, total};
    }
    return NextAppearance{appearances.first(), 1, total};
}

QString ScriptIndex::cleanMarkdown(const QString& text) const
{
    if (text != data->source)
        return ScriptIndex(text).cleanMarkdown(text);

    QString result;
    result.reserve(text.size());
    qsizetype kept = 0;
    for (const TextRange& note : data->noteRanges) {
        result.append(QStringView(text).sliced(kept, note.location - kept));
        kept = note.end();
    }
    result.append(QStringView(text).sliced(kept));

    if (result.contains(u"**"_s))
        result = PatternMatching::replaceMatches(Screenplay::Patterns::boldSpan(), result, 1);
    return result;
}

}
