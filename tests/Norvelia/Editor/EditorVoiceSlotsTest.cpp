#include "Norvelia/Editor/EditorVoiceSlots.h"

#include "KestrinePrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

TEST(KnownCharacterNames, IndexedNamesThenTaggedCharactersNotYetKnownEachOnce)
{
    const ScriptIndex index(u"@林舟\n# 早。\n@Zoé\n# 嗯。\n"_s);
    ASSERT_EQ(index.characters().size(), 2);
    const QList<ScriptEntity> tagged = {
        {u"顾念"_s, ScriptEntityKind::character},
        // A decomposed spelling of an indexed name is that name.
        {u"Zoe\u0301"_s, ScriptEntityKind::character},
        {u"码头"_s, ScriptEntityKind::prop},
        {u"林舟"_s, ScriptEntityKind::character},
        {u"Chloé"_s, ScriptEntityKind::character},
        // A decomposed spelling of a tagged name is that name too.
        {u"Chloe\u0301"_s, ScriptEntityKind::character},
        {u"顾念"_s, ScriptEntityKind::character},
    };
    EXPECT_EQ(knownCharacterNames(index, tagged), index.characters() + QStringList({u"顾念"_s, u"Chloé"_s}));
    EXPECT_EQ(knownCharacterNames(index, {}), index.characters());
}
