// The editing transforms: an edit replaces a range inside the text that splits no unit pair (surrogate pair
// or CR LF), its replacement forms no new pair with what lies on either side nor pairs up units that lay
// apart, its selection lies inside the new text without splitting a pair, and only bold touches the front
// matter.
//
// Input: a command byte, a parameter byte, the selection's location and length (two bytes each, folded onto
// the text's length and one past it), then UTF-16 units of the text.

#include "FuzzSupport.h"

#include "Kestrine/Editing/ScriptEditing.h"
#include "Kestrine/Screenplay/FrontMatter.h"
#include "Kestrine/Screenplay/ScriptIndex.h"

#include <array>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Kestrine::Fuzzing;

namespace {

constexpr std::array<QStringView, 12> typedKeys = {
    u"!", u"！", u"+", u"＋", u"@", u"#", u"¥", u"￥", u"%", u"％", u"/", u"a",
};

constexpr std::array<QStringView, 4> newlines = {u"\n", u"\r\n", u"\r", u"\u2028"};

// One command run on the text, with the number of CR LF pairs it may bring in from outside the replaced
// range (the line break it inserts).
struct Outcome {
    std::optional<TextEdit> edit;
    qsizetype pairsBroughtIn = 0;
    bool mayTouchFrontMatter = false;
};

Outcome runCommand(uint8_t command, uint8_t parameter, const QString& text, TextRange selection)
{
    switch (command % 7) {
    case 0:
        return {ScriptEditing::quickMarker(typedKeys[parameter % typedKeys.size()], text, selection)};
    case 1: {
        const QString newline = newlines[parameter % newlines.size()].toString();
        std::optional<ScriptLine> indexedLine;
        if (parameter & 0x80)
            indexedLine = ScriptIndex(text).line(selection.location);
        return {ScriptEditing::enter(text, selection, newline, indexedLine), newline.count(u"\r\n"_s)};
    }
    case 2:
    case 3:
        return {ScriptEditing::cycle(text, selection, command % 7 == 3)};
    case 4: {
        const LineRole role = allLineRoles[parameter % allLineRoles.size()];
        // A page break goes in with the line break of the line it stands before, or of the line above.
        return {ScriptEditing::format(role, text, selection), role == LineRole::pagebreak ? 1 : 0};
    }
    case 5:
        return {ScriptEditing::toggleNote(text, selection)};
    default:
        return {ScriptEditing::bold(text, selection), 0, true};
    }
}

bool meets(TextRange range, TextRange block)
{
    if (range.length == 0)
        return block.contains(range.location);
    return range.location < block.end() && block.location < range.end();
}

void checkEdit(const QString& text, const Outcome& outcome)
{
    const TextEdit& edit = *outcome.edit;
    FUZZ_REQUIRE(isWithin(edit.range, text.size()));
    FUZZ_REQUIRE(!splitsUnitPair(text, edit.range.location) && !splitsUnitPair(text, edit.range.end()));

    const QString result = QString(text).replace(edit.range.location, edit.range.length, edit.replacement);
    const qsizetype replacementEnd = edit.range.location + edit.replacement.size();
    FUZZ_REQUIRE(!splitsUnitPair(result, edit.range.location) && !splitsUnitPair(result, replacementEnd));
    const QStringView replaced = QStringView(text).sliced(edit.range.location, edit.range.length);
    FUZZ_REQUIRE(unitPairCount(edit.replacement) <= unitPairCount(replaced) + outcome.pairsBroughtIn);

    FUZZ_REQUIRE(isWithin(edit.selection, result.size()));
    FUZZ_REQUIRE(!splitsUnitPair(result, edit.selection.location) && !splitsUnitPair(result, edit.selection.end()));

    if (!outcome.mayTouchFrontMatter) {
        if (const std::optional<TextRange> block = Screenplay::frontMatterRange(text))
            FUZZ_REQUIRE(!meets(edit.range, *block));
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t command = input.takeByte();
    const uint8_t parameter = input.takeByte();
    const uint16_t location = input.takeWord();
    const uint16_t length = input.takeWord();
    const QString text = input.takeRemainingText();

    TextRange selection;
    selection.location = location % (text.size() + 2);
    selection.length = length % (text.size() - selection.location + 2);
    const Outcome outcome = runCommand(command, parameter, text, selection);
    if (outcome.edit)
        checkEdit(text, outcome);
    return 0;
}
