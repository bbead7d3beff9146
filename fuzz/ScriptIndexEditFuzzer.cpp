// The script index worked out after edits: after each edit of a chain, the index updated from the one before
// equals the index built afresh from the edited text, field by field.
//
// Input: the number of edits (one byte), the length of the first text in UTF-16 units (two bytes) and that
// text; then for each edit its position and the number of units it removes (two bytes each, taken modulo
// what fits), the length of the text it inserts (one byte) and that text.

#include "FuzzSupport.h"

#include "Kestrine/Screenplay/ScriptIndex.h"

using namespace Kestrine;
using namespace Kestrine::Fuzzing;

namespace {

void requireSameIndex(const ScriptIndex& updated, const ScriptIndex& built)
{
    FUZZ_REQUIRE(updated.source() == built.source());
    FUZZ_REQUIRE(updated.lines() == built.lines());
    FUZZ_REQUIRE(updated.metadata() == built.metadata());
    FUZZ_REQUIRE(updated.scenes() == built.scenes());
    FUZZ_REQUIRE(updated.characters() == built.characters());
    FUZZ_REQUIRE(updated.characterLocations() == built.characterLocations());
    FUZZ_REQUIRE(updated.characterAppearances() == built.characterAppearances());
    FUZZ_REQUIRE(updated.noteRanges() == built.noteRanges());
    FUZZ_REQUIRE(updated.characterCount() == built.characterCount());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const int editCount = input.takeByte();
    QString text = input.takeText(input.takeWord());
    ScriptIndex index(text);
    for (int edit = 0; edit < editCount; ++edit) {
        const qsizetype position = input.takeWord() % (text.size() + 1);
        const qsizetype removed = input.takeWord() % (text.size() - position + 1);
        const QString inserted = input.takeText(input.takeByte());
        text.replace(position, removed, inserted);
        const ScriptIndex updated = index.afterEdit(text, TextRange{position, removed}, inserted.size());
        requireSameIndex(updated, ScriptIndex(text));
        // The edit found by comparing the texts may differ from the one made; the result may not.
        requireSameIndex(index.afterEdit(text), updated);
        index = updated;
    }
    return 0;
}
