// The script index: every range it hands out lies inside the text, its lines tile the text exactly in order
// (each a body without line breaks and one terminator after it), and looking a line up by offset finds it.
//
// Input: UTF-16 units of a manuscript text.

#include "FuzzSupport.h"

#include "Kestrine/Screenplay/ScriptIndex.h"

using namespace Kestrine;
using namespace Kestrine::Fuzzing;

namespace {

// Compares ends as well as starts, so an empty inner range at the very end of the outer one counts
// as inside: {7, 0} lies within {4, 3}, because both end at 7.
bool contains(TextRange outer, TextRange inner)
{
    return inner.location >= outer.location && inner.end() <= outer.end();
}

// The units after a line's body are one line terminator (CR LF counted as one), or none for the last line.
bool isOneTerminator(QStringView terminator, bool isLastLine)
{
    // Only the last line may lack a terminator, and it must lack one, so a text that ends in a
    // line break needs a further empty line: "a\n" gives {0, 2} and then {2, 0}.
    if (isLastLine)
        return terminator.isEmpty();
    // CR LF has two units and would fail the one-unit test below, so it is accepted first.
    if (terminator == u"\r\n")
        return true;
    return terminator.size() == 1 && isLineTerminator(terminator.front());
}

void checkLines(const ScriptIndex& index, QStringView text)
{
    const QList<ScriptLine>& lines = index.lines();
    // Holds for the empty text too, and makes the later call to last() valid.
    FUZZ_REQUIRE(!lines.isEmpty());
    // Where the next line must start. Requiring each line to begin here, and the final value to
    // equal the text's size, rules out gaps and overlaps.
    qsizetype next = 0;
    for (qsizetype position = 0; position < lines.size(); ++position) {
        const ScriptLine& line = lines[position];
        FUZZ_REQUIRE(line.range.location == next);
        FUZZ_REQUIRE(isWithin(line.range, text.size()));
        FUZZ_REQUIRE(line.bodyRange.location == line.range.location);
        FUZZ_REQUIRE(contains(line.range, line.bodyRange));
        const QStringView body = text.sliced(line.bodyRange.location, line.bodyRange.length);
        FUZZ_REQUIRE(std::none_of(body.begin(), body.end(), isLineTerminator));
        const QStringView terminator = text.sliced(line.bodyRange.end(), line.range.end() - line.bodyRange.end());
        FUZZ_REQUIRE(isOneTerminator(terminator, position + 1 == lines.size()));
        next = line.range.end();

        const std::optional<ScriptLine> found = index.line(line.range.location);
        FUZZ_REQUIRE(found && *found == line);
    }
    FUZZ_REQUIRE(next == text.size());
    // The offset just past the last unit still belongs to the last line, while one step beyond
    // either end finds nothing.
    FUZZ_REQUIRE(index.line(text.size()) == lines.last());
    FUZZ_REQUIRE(!index.line(-1));
    FUZZ_REQUIRE(!index.line(text.size() + 1));
}

void checkNamedRanges(const ScriptIndex& index, QStringView text)
{
    for (const ScriptLine& scene : index.scenes())
        FUZZ_REQUIRE(index.lines().contains(scene));
    for (const QString& name : index.characters()) {
        // A lookup with value() gives a default entry for a missing name instead of failing, so
        // the comparison of sizes after the loop is needed as well.
        FUZZ_REQUIRE(isWithin(index.characterLocations().value(name), text.size()));
        const QList<CharacterAppearance> appearances = index.characterAppearances().value(name);
        FUZZ_REQUIRE(!appearances.isEmpty());
        for (const CharacterAppearance& appearance : appearances) {
            FUZZ_REQUIRE(isWithin(appearance.range, text.size()));
            // Both bounds are inclusive: with three scenes, 0 to 3 are accepted, so this number
            // cannot serve as an index into scenes().
            FUZZ_REQUIRE(appearance.sceneNumber >= 0 && appearance.sceneNumber <= index.scenes().size());
        }
        const std::optional<ScriptIndex::NextAppearance> next = index.nextAppearance(name, 0);
        FUZZ_REQUIRE(next && next->ordinal >= 1 && next->ordinal <= next->total);
        FUZZ_REQUIRE(isWithin(next->appearance.range, text.size()));
    }
    FUZZ_REQUIRE(index.characters().size() == index.characterLocations().size());
    qsizetype previousEnd = 0;
    for (const TextRange& note : index.noteRanges()) {
        // Notes must come in text order without overlapping, though they may touch: after {3, 4},
        // the next may start at 7.
        FUZZ_REQUIRE(note.location >= previousEnd && isWithin(note, text.size()));
        previousEnd = note.end();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const QString text = input.takeRemainingText();
    const ScriptIndex index(text);
    // The checks below measure the index's ranges against this text, so the index must hold the
    // same one.
    FUZZ_REQUIRE(index.source() == text);
    checkLines(index, text);
    checkNamedRanges(index, text);
    FUZZ_REQUIRE(index.characterCount() >= 0 && index.characterCount() <= text.size());
    FUZZ_REQUIRE(index.cleanMarkdown(text).size() <= text.size());
    return 0;
}
