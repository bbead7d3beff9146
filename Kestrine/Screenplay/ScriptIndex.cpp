#include "Kestrine/Screenplay/ScriptIndex.h"

#include "Kestrine/Foundation/PatternMatching.h"
#include "Kestrine/Screenplay/FrontMatter.h"
#include "Kestrine/Screenplay/LineClassifier.h"
#include "Kestrine/Screenplay/ScriptPatterns.h"
#include "Kestrine/Screenplay/ScriptText.h"

#include <QCollator>
#include <QSet>
#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/mman.h>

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
QStringList sortedNames(QStringList names)
{
    thread_local const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& left, const QString& right) { return collator.compare(left, right) < 0; });
    return names;
}

struct ClassifiedLine {
    ScriptLine line;
    // A note line, marked as one inside the front matter too: its range is a note range.
    bool isNote = false;
};

// The role and content of one line under the dialogue context, which it moves on past the line.
ClassifiedLine classifiedLine(QStringView text, const LineBounds& bounds, const std::optional<TextRange>& frontMatter,
                              bool& isDialogueContext)
{
    using namespace Screenplay;
    const QStringView line = trimmed(text.sliced(bounds.body.location, bounds.body.length));
    std::optional<MarkedLine> marked = parseMarkedLine(line);
    if (frontMatter && frontMatter->contains(bounds.full.location)) {
        return {ScriptLine{LineRole::meta, line.toString(), bounds.full, bounds.body},
                marked && marked->role == LineRole::note};
    }
    if (marked) {
        isDialogueContext = marked->role == LineRole::character || marked->role == LineRole::paren;
        return {ScriptLine{marked->role, std::move(marked->content), bounds.full, bounds.body},
                marked->role == LineRole::note};
    }
    const LineRole role = implicitRole(line, isDialogueContext);
    if (role == LineRole::blank)
        isDialogueContext = false;
    return {ScriptLine{role, line.toString(), bounds.full, bounds.body}, false};
}

// The dialogue context after a line of an index of `text`. The role tells but for dialogue, where an unmarked
// line leaves the context on and a marked one ("#", "@台词") turns it off.
bool isDialogueContextAfter(const ScriptLine& line, QStringView text)
{
    switch (line.role) {
    case LineRole::character:
    case LineRole::paren:
        return true;
    case LineRole::dialogue:
        return !Screenplay::parseMarkedLine(
            Screenplay::trimmed(text.sliced(line.bodyRange.location, line.bodyRange.length)));
    default:
        return false;
    }
}

// What a line adds to the character count: nothing for notes and the front matter.
qsizetype characterCountOf(const ScriptLine& line, QStringView text)
{
    if (line.role == LineRole::note || line.role == LineRole::meta)
        return 0;
    return countedCharacters(text.sliced(line.bodyRange.location, line.bodyRange.length));
}

// Calls `visit(name)` for each non-empty name the line gives: a cue's speaker, an action line's mentions.
template <typename Visit>
void forEachName(const ScriptLine& line, Visit&& visit)
{
    if (line.role == LineRole::character) {
        const QString name = Screenplay::cueName(line.content);
        if (!name.isEmpty())
            visit(name);
    } else if (line.role == LineRole::action) {
        for (const QString& name : Screenplay::mentionedCharacters(line.content)) {
            if (!name.isEmpty())
                visit(name);
        }
    }
}

// The entries of the front matter's lines, a later key replacing an earlier one; note lines give none.
QHash<QString, QString> frontMatterMetadata(QStringView text, const std::optional<TextRange>& frontMatter)
{
    using namespace Screenplay;
    QHash<QString, QString> metadata;
    if (!frontMatter)
        return metadata;
    forEachLine(text.sliced(frontMatter->location, frontMatter->length), [&](const LineBounds& bounds) {
        const QStringView line = trimmed(text.sliced(frontMatter->location + bounds.body.location, bounds.body.length));
        const std::optional<MarkedLine> marked = parseMarkedLine(line);
        if (marked && marked->role == LineRole::note)
            return;
        if (auto entry = frontMatterEntry(line))
            metadata.insert(entry->first, entry->second);
    });
    return metadata;
}

// Fresh memory costs a page fault for every 4 KiB page on its first touch, which dominates filling the lines
// of a long manuscript; so the kernel is asked to back the list's storage with huge pages where it can.
template <typename Item>
void adviseHugePages(const QList<Item>& list)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(list.constData());
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (start + std::uintptr_t(list.capacity()) * sizeof(Item)) & ~(hugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(list);
#endif
}

// Appends the first `count` items of `from`; QList::first would copy them into a list of their own on the way.
template <typename Item>
void appendLeading(QList<Item>& to, const QList<Item>& from, qsizetype count)
{
    for (qsizetype index = 0; index < count; ++index)
        to.append(from[index]);
}

// The first of `items` whose range starts at or after `position`; `items` are in text order.
template <typename Item, typename RangeOf>
qsizetype firstStartingAtOrAfter(const QList<Item>& items, qsizetype position, RangeOf rangeOf)
{
    return std::lower_bound(items.cbegin(), items.cend(), position,
                            [&](const Item& item, qsizetype offset) { return rangeOf(item).location < offset; })
        - items.cbegin();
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
    built->frontMatter = frontMatterRange(view);
    built->metadata = frontMatterMetadata(view, built->frontMatter);
    bool isDialogueContext = false;

    // One hash lookup per named line: each name gets a slot, and the dictionaries are filled once at the
    // end from the (few) distinct names.
    struct NameSlot {
        TextRange location;
        QList<CharacterAppearance> appearances;
    };
    QHash<QString, qsizetype> slotOfName;
    std::vector<NameSlot> nameSlots;
    const auto addName = [&](const QString& name, TextRange bodyRange) {
        const int sceneNumber = int(built->scenes.size());
        auto found = slotOfName.find(name);
        if (found == slotOfName.end()) {
            found = slotOfName.insert(name, qsizetype(nameSlots.size()));
            nameSlots.push_back(NameSlot{bodyRange, {}});
            built->namesInOrder.append(name);
        }
        QList<CharacterAppearance>& appearances = nameSlots[*found].appearances;
        if (appearances.isEmpty() || appearances.last().sceneNumber != sceneNumber)
            appearances.append(CharacterAppearance{sceneNumber, bodyRange});
    };

    built->lines.reserve(view.count(u'\n') + 1);
    adviseHugePages(built->lines);
    forEachLine(view, [&](const LineBounds& bounds) {
        ClassifiedLine classified = classifiedLine(view, bounds, built->frontMatter, isDialogueContext);
        const ScriptLine& line = built->lines.emplace_back(std::move(classified.line));
        if (classified.isNote)
            built->noteRanges.append(bounds.full);
        if (line.role == LineRole::scene)
            built->scenes.append(line);
        forEachName(line, [&](const QString& name) { addName(name, bounds.body); });
        built->characterCount += characterCountOf(line, view);
    });

    const QStringList& names = built->namesInOrder;
    built->characterLocations.reserve(names.size());
    built->characterAppearances.reserve(names.size());
    for (qsizetype slot = 0; slot < names.size(); ++slot) {
        built->characterLocations.insert(names[slot], nameSlots[slot].location);
        built->characterAppearances.insert(names[slot], std::move(nameSlots[slot].appearances));
    }
    built->characters = sortedNames(names);
    data = std::move(built);
}

// Works out the index of a text from the index of the text before one edit. The lines from the one the edit
// starts in to the one it ends in are classified again, then the lines after them for as long as the dialogue
// context reaching them differs from before, and the whole front matter when its extent changed; every other
// line keeps its role and content and moves by the edit's length. The lists drawn from the lines are spliced
// the same way, so only the names, scenes and notes around the edit are worked out again.
class ScriptIndex::Update {
public:
    Update(const Data& previous, const QString& text, TextRange replaced, qsizetype insertedLength)
        : previous(previous)
        , oldText(previous.source)
        , newText(text)
        , delta(insertedLength - replaced.length)
        , built(std::make_shared<Data>())
    {
        built->source = text;
        findLinesToClassify(replaced);
        classifyLines();
        spliceLines();
        spliceCharacters();
        built->characterCount = previous.characterCount;
        for (qsizetype line = firstLine; line < endLine; ++line)
            built->characterCount -= characterCountOf(previous.lines[line], oldText);
        for (const ClassifiedLine& classified : middle)
            built->characterCount += characterCountOf(classified.line, newText);
    }

    std::shared_ptr<const Data> result() { return std::move(built); }

private:
    TextRange shifted(TextRange range) const { return TextRange{range.location + delta, range.length}; }

    static qsizetype lineContaining(const QList<ScriptLine>& lines, qsizetype position)
    {
        const auto after = std::upper_bound(lines.cbegin(), lines.cend(), position,
                                            [](qsizetype offset, const ScriptLine& line) {
                                                return offset < line.range.location;
                                            });
        return after - lines.cbegin() - 1;
    }

    void findLinesToClassify(TextRange replaced)
    {
        const QList<ScriptLine>& lines = previous.lines;
        // A CR just before the edit may pair with an LF at its start into one terminator.
        const bool followsCarriageReturn = replaced.location > 0 && oldText[replaced.location - 1] == u'\r';
        const qsizetype editStart = followsCarriageReturn ? replaced.location - 1 : replaced.location;
        firstLine = lineContaining(lines, editStart);
        endLine = lineContaining(lines, replaced.end()) + 1;

        const std::optional<TextRange>& oldFront = previous.frontMatter;
        if (oldFront && lines[firstLine].range.location >= oldFront->end()) {
            built->frontMatter = oldFront;
            built->metadata = previous.metadata;
            return;
        }
        built->frontMatter = Screenplay::frontMatterRange(newText);
        built->metadata = frontMatterMetadata(newText, built->frontMatter);
        const std::optional<TextRange>& newFront = built->frontMatter;
        const bool keepsItsLines = (!oldFront && !newFront)
            || (oldFront && newFront && oldFront->location <= replaced.location && replaced.end() <= oldFront->end()
                && newFront->location == oldFront->location && newFront->end() == oldFront->end() + delta);
        if (keepsItsLines)
            return;
        // Lines may have come into the block or left it: classify it all again, before and after.
        firstLine = 0;
        while (endLine < lines.size()
               && ((oldFront && lines[endLine].range.location < oldFront->end())
                   || (newFront && lines[endLine].range.location + delta < newFront->end())))
            ++endLine;
    }

    void classifyLines()
    {
        const QList<ScriptLine>& lines = previous.lines;
        regionStart = lines[firstLine].range.location;
        bool isDialogueContext = firstLine > 0 && isDialogueContextAfter(lines[firstLine - 1], oldText);
        const bool reachesEnd = endLine == lines.size();
        const qsizetype stop = lines[endLine - 1].range.end() + delta;
        for (qsizetype position = regionStart;;) {
            const LineBounds bounds = Screenplay::lineBounds(newText, position);
            middle.append(classifiedLine(newText, bounds, built->frontMatter, isDialogueContext));
            position = bounds.full.end();
            if (bounds.full.end() == bounds.body.end() || (!reachesEnd && position >= stop))
                break;
        }
        // The lines after the edit are as before once the dialogue context reaching them is.
        while (endLine < lines.size() && isDialogueContext != isDialogueContextAfter(lines[endLine - 1], oldText)) {
            const ScriptLine& line = lines[endLine++];
            middle.append(classifiedLine(newText, LineBounds{shifted(line.range), shifted(line.bodyRange)},
                                         built->frontMatter, isDialogueContext));
        }
        oldRegionEnd = lines[endLine - 1].range.end();
    }

    void spliceLines()
    {
        const QList<ScriptLine>& lines = previous.lines;
        built->lines.reserve(firstLine + middle.size() + lines.size() - endLine);
        adviseHugePages(built->lines);
        appendLeading(built->lines, lines, firstLine);
        for (const ClassifiedLine& classified : middle)
            built->lines.append(classified.line);
        for (qsizetype line = endLine; line < lines.size(); ++line) {
            ScriptLine& moved = built->lines.emplace_back(lines[line]);
            moved.range.location += delta;
            moved.bodyRange.location += delta;
        }

        const auto rangeOfLine = [](const ScriptLine& line) { return line.range; };
        firstScene = firstStartingAtOrAfter(previous.scenes, regionStart, rangeOfLine);
        const qsizetype endScene = firstStartingAtOrAfter(previous.scenes, oldRegionEnd, rangeOfLine);
        appendLeading(built->scenes, previous.scenes, firstScene);
        for (const ClassifiedLine& classified : middle) {
            if (classified.line.role == LineRole::scene)
                built->scenes.append(classified.line);
        }
        tailScene = int(built->scenes.size());
        sceneShift = tailScene - int(endScene);
        for (qsizetype scene = endScene; scene < previous.scenes.size(); ++scene) {
            ScriptLine& moved = built->scenes.emplace_back(previous.scenes[scene]);
            moved.range.location += delta;
            moved.bodyRange.location += delta;
        }

        const auto itself = [](TextRange range) { return range; };
        const QList<TextRange>& notes = previous.noteRanges;
        const qsizetype firstNote = firstStartingAtOrAfter(notes, regionStart, itself);
        appendLeading(built->noteRanges, notes, firstNote);
        for (const ClassifiedLine& classified : middle) {
            if (classified.isNote)
                built->noteRanges.append(classified.line.range);
        }
        for (qsizetype note = firstStartingAtOrAfter(notes, oldRegionEnd, itself); note < notes.size(); ++note)
            built->noteRanges.append(shifted(notes[note]));
    }

    // A name's appearances are its old ones before the edit, those of the lines classified again, one in the
    // scene that runs on past them, and its old ones in the later scenes, renumbered. Only the scene running on
    // needs a look at lines not classified again: when the name's old appearance there came before its end
    // and is gone, its first mention after the classified lines takes its place.
    void spliceCharacters()
    {
        const auto rangeOfAppearance = [](const CharacterAppearance& appearance) { return appearance.range; };
        const int oldTailScene = tailScene - sceneShift;

        QHash<QString, QList<CharacterAppearance>> classifiedAppearances;
        QStringList names = previous.namesInOrder;
        int sceneNumber = int(firstScene);
        for (const ClassifiedLine& classified : middle) {
            if (classified.line.role == LineRole::scene)
                ++sceneNumber;
            forEachName(classified.line, [&](const QString& name) {
                auto found = classifiedAppearances.find(name);
                if (found == classifiedAppearances.end()) {
                    found = classifiedAppearances.insert(name, {});
                    if (!previous.characterAppearances.contains(name))
                        names.append(name);
                }
                if (found->isEmpty() || found->last().sceneNumber != sceneNumber)
                    found->append(CharacterAppearance{sceneNumber, classified.line.bodyRange});
            });
        }

        struct Splice {
            qsizetype keptBefore = 0;
            qsizetype laterFrom = 0;
            std::optional<CharacterAppearance> runningOn;
            bool isRunningOnSought = false;
        };
        std::vector<Splice> splices(names.size());
        QSet<QString> sought;
        for (qsizetype index = 0; index < names.size(); ++index) {
            const QList<CharacterAppearance> old = previous.characterAppearances.value(names[index]);
            QList<CharacterAppearance>& classified = classifiedAppearances[names[index]];
            Splice& splice = splices[index];
            splice.keptBefore = firstStartingAtOrAfter(old, regionStart, rangeOfAppearance);
            // A mention in the classified lines already opened by an appearance in its scene adds none.
            if (!classified.isEmpty() && splice.keptBefore > 0
                && old[splice.keptBefore - 1].sceneNumber == classified.first().sceneNumber)
                classified.removeFirst();
            splice.laterFrom = firstStartingAtOrAfter(old, oldRegionEnd, rangeOfAppearance);
            const int lastScene = !classified.isEmpty() ? classified.last().sceneNumber
                : splice.keptBefore > 0                 ? old[splice.keptBefore - 1].sceneNumber
                                                        : -1;
            const bool hadFirstAfter
                = splice.laterFrom < old.size() && old[splice.laterFrom].sceneNumber == oldTailScene;
            if (hadFirstAfter) {
                const CharacterAppearance& first = old[splice.laterFrom++];
                if (lastScene != tailScene)
                    splice.runningOn = CharacterAppearance{tailScene, shifted(first.range)};
            } else if (lastScene != tailScene && splice.laterFrom > 0
                       && old[splice.laterFrom - 1].sceneNumber == oldTailScene) {
                splice.isRunningOnSought = true;
                sought.insert(names[index]);
            }
        }
        const QHash<QString, TextRange> found = firstMentionsRunningOn(sought);

        QList<std::pair<TextRange, QString>> firstAppearances;
        for (qsizetype index = 0; index < names.size(); ++index) {
            const QString& name = names[index];
            const QList<CharacterAppearance> old = previous.characterAppearances.value(name);
            const QList<CharacterAppearance> classified = classifiedAppearances.value(name);
            const Splice& splice = splices[index];
            QList<CharacterAppearance> appearances;
            appearances.reserve(splice.keptBefore + classified.size() + 1 + old.size() - splice.laterFrom);
            appendLeading(appearances, old, splice.keptBefore);
            appearances.append(classified);
            if (splice.runningOn)
                appearances.append(*splice.runningOn);
            else if (splice.isRunningOnSought && found.contains(name))
                appearances.append(CharacterAppearance{tailScene, found.value(name)});
            for (qsizetype later = splice.laterFrom; later < old.size(); ++later)
                appearances.append(CharacterAppearance{old[later].sceneNumber + sceneShift, shifted(old[later].range)});
            if (appearances.isEmpty())
                continue;
            firstAppearances.append({appearances.first().range, name});
            built->characterLocations.insert(name, appearances.first().range);
            built->characterAppearances.insert(name, std::move(appearances));
        }

        built->namesInOrder = namesInOrderOfAppearance(std::move(firstAppearances));
        built->characters = built->namesInOrder == previous.namesInOrder ? previous.characters
                                                                        : sortedNames(built->namesInOrder);
    }

    // The first mention of each name in the lines after the classified ones, up to the next scene heading.
    QHash<QString, TextRange> firstMentionsRunningOn(QSet<QString> names) const
    {
        QHash<QString, TextRange> found;
        for (qsizetype line = firstLine + middle.size(); !names.isEmpty() && line < built->lines.size(); ++line) {
            const ScriptLine& scriptLine = built->lines[line];
            if (scriptLine.role == LineRole::scene)
                break;
            forEachName(scriptLine, [&](const QString& name) {
                if (names.remove(name))
                    found.insert(name, scriptLine.bodyRange);
            });
        }
        return found;
    }

    // Names ordered by where they first appear; names first named on the same line keep the line's order.
    QStringList namesInOrderOfAppearance(QList<std::pair<TextRange, QString>> firstAppearances) const
    {
        std::sort(firstAppearances.begin(), firstAppearances.end(),
                  [](const auto& left, const auto& right) { return left.first.location < right.first.location; });
        QStringList names;
        names.reserve(firstAppearances.size());
        for (qsizetype start = 0; start < firstAppearances.size();) {
            qsizetype end = start + 1;
            while (end < firstAppearances.size() && firstAppearances[end].first == firstAppearances[start].first)
                ++end;
            if (end - start == 1) {
                names.append(firstAppearances[start].second);
            } else {
                const qsizetype line = lineContaining(built->lines, firstAppearances[start].first.location);
                QStringList sameLine;
                for (qsizetype index = start; index < end; ++index)
                    sameLine.append(firstAppearances[index].second);
                forEachName(built->lines[line], [&](const QString& name) {
                    if (sameLine.removeOne(name))
                        names.append(name);
                });
            }
            start = end;
        }
        return names;
    }

    const Data& previous;
    const QStringView oldText;
    const QStringView newText;
    const qsizetype delta;
    std::shared_ptr<Data> built;
    // The old lines [firstLine, endLine) give way to `middle`, classified again; they span the old text from
    // regionStart to oldRegionEnd.
    qsizetype firstLine = 0;
    qsizetype endLine = 0;
    QList<ClassifiedLine> middle;
    qsizetype regionStart = 0;
    qsizetype oldRegionEnd = 0;
    // Scenes before the classified lines; the number of the scene that runs on past them; how far later scene
    // numbers move.
    qsizetype firstScene = 0;
    int tailScene = 0;
    int sceneShift = 0;
};

namespace {

// The length of the common start of two texts, compared a block at a time.
qsizetype commonPrefixLength(QStringView left, QStringView right)
{
    constexpr qsizetype block = 512;
    const qsizetype limit = std::min(left.size(), right.size());
    qsizetype length = 0;
    while (length + block <= limit
           && std::memcmp(left.data() + length, right.data() + length, block * sizeof(QChar)) == 0)
        length += block;
    while (length < limit && left[length] == right[length])
        ++length;
    return length;
}

qsizetype commonSuffixLength(QStringView left, QStringView right, qsizetype limit)
{
    constexpr qsizetype block = 512;
    qsizetype length = 0;
    while (length + block <= limit
           && std::memcmp(left.data() + left.size() - length - block, right.data() + right.size() - length - block,
                          block * sizeof(QChar))
               == 0)
        length += block;
    while (length < limit && left[left.size() - length - 1] == right[right.size() - length - 1])
        ++length;
    return length;
}

}

ScriptIndex ScriptIndex::afterEdit(const QString& text, TextRange replaced, qsizetype insertedLength) const
{
    const qsizetype oldSize = data->source.size();
    if (replaced.location < 0 || replaced.length < 0 || insertedLength < 0 || replaced.end() > oldSize
        || text.size() != oldSize - replaced.length + insertedLength
        || (replaced.location == 0 && replaced.length == oldSize))
        return ScriptIndex(text);
    return ScriptIndex(Update(*data, text, replaced, insertedLength).result());
}

ScriptIndex ScriptIndex::afterEdit(const QString& text) const
{
    const QString& source = data->source;
    if (text.isSharedWith(source))
        return *this;
    const qsizetype prefix = commonPrefixLength(source, text);
    const qsizetype suffix = commonSuffixLength(source, text, std::min(source.size(), text.size()) - prefix);
    return afterEdit(text, TextRange{prefix, source.size() - prefix - suffix}, text.size() - prefix - suffix);
}

ScriptIndex::ScriptIndex(std::shared_ptr<const Data> built)
    : data(std::move(built))
{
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
