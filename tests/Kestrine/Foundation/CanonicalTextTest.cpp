/*
 * Checks that names are found in a text by whole characters: canonically equivalent spellings
 * match, while part of a combined character does not. Expected ranges are a start and a length in
 * the UTF-16 units of the text as written, not of a normalised copy. The first test goes through
 * the free function; the others query a CanonicalText built from the text, with case observed or
 * ignored.
 */
#include "Kestrine/Foundation/CanonicalText.h"

#include "KestrinePrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

TEST(CanonicalText, FindsNamesInAnySpellingOfTheSameCharacters)
{
    struct Case {
        const char* name;
        QString tagged;
        QString text;
        // The length is that of the spelling in the text: the four units of a composed Café match
        // five in decomposed text, giving {0, 5}. Matches do not overlap, so 哈哈 is found once in
        // 哈哈哈.
        QList<TextRange> expected;
        // A match must start at or after this unit. In the last row that sets it, 4 lies on the
        // combining mark of the first word, so the result is the second word, at 6.
        qsizetype from = 0;
    };
    const Case cases[] = {
        {"ComposedNameInDecomposedText", u"Caf\u00e9"_s, u"Cafe\u0301"_s, {{0, 5}}},
        {"DecomposedNameInComposedText", u"Cafe\u0301"_s, u"Caf\u00e9"_s, {{0, 4}}},
        {"BothDecomposed", u"Cafe\u0301"_s, u"a Cafe\u0301"_s, {{2, 5}}},
        {"MarksInAnotherCanonicalOrder", u"q\u0323\u0307"_s, u"q\u0307\u0323!"_s, {{0, 3}}},
        {"CompatibilityIdeographIsItsUnifiedOne", u"\u8c48"_s, u"\uf900\u8c48"_s, {{0, 1}, {1, 1}}},
        {"UnifiedIdeographIsItsCompatibilityOne", u"\uf900"_s, u"\u8c48"_s, {{0, 1}}},
        {"SeveralInMixedSpellings", u"Zo\u00e9"_s, u"Zoe\u0301 et Zo\u00e9, Zoe\u0301"_s, {{0, 4}, {8, 3}, {13, 4}}},
        {"ChineseNames", u"张三"_s, u"张三和李四，张三丰"_s, {{0, 2}, {6, 2}}},
        {"IdeographOutsideTheBasicPlane", u"\U00020bb7野"_s, u"吉野和\U00020bb7野"_s, {{3, 3}}},
        {"InsideLongerWords", u"钥匙"_s, u"钥匙扣和车钥匙"_s, {{0, 2}, {5, 2}}},
        {"RunOfThreeOfTwoEqual", u"哈哈"_s, u"哈哈哈"_s, {{0, 2}}},
        {"CaseSensitive", u"KEY"_s, u"key KEY"_s, {{4, 3}}},
        {"AtTheVeryEnd", u"门"_s, u"开门"_s, {{1, 1}}},
        {"EmptyName", u""_s, u"门"_s, {}},
        {"EmptyText", u"门"_s, u""_s, {}},
        {"FromAnOffset", u"Cafe\u0301"_s, u"Caf\u00e9 Caf\u00e9"_s, {{5, 4}}, 1},
        {"FromInsideAChangedCharacter", u"Caf\u00e9"_s, u"Cafe\u0301 Cafe\u0301"_s, {{6, 5}}, 4},
        // A match covers whole characters: a name is not found in part of a longer one.
        {"NotBeforeACombiningMark", u"Cafe"_s, u"Cafe\u0301"_s, {}},
        {"NotBeforeAMarkOnAnIdeograph", u"张三"_s, u"张三\u0301，张三"_s, {{4, 2}}},
        {"NotTheBareMark", u"\u0301"_s, u"Cafe\u0301"_s, {}},
        {"NotTheFirstJamoOfASyllable", u"\uac00"_s, u"\uac00\u11a8 \uac00"_s, {{3, 1}}},
        {"NotThePersonOfAnEmojiSequence", u"\U0001f469"_s, u"\U0001f469\u200d\U0001f4bb \U0001f469"_s, {{6, 2}}},
        {"NotHalfAFlag", u"\U0001f1e8"_s, u"\U0001f1e8\U0001f1f3"_s, {}},
        {"NotTheReturnOfALineBreak", u"a\r"_s, u"a\r\nb"_s, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(canonicalOccurrences(row.text, row.tagged, row.from), row.expected);
    }
}

TEST(CanonicalText, OneTextServesManyNames)
{
    const QString text = u"Zoe\u0301 和 Ren\u00e9 在 Cafe\u0301"_s;
    const CanonicalText searched(text);
    EXPECT_EQ(searched.occurrences(u"Zo\u00e9"_s), (QList<TextRange>{{0, 4}}));
    EXPECT_EQ(searched.occurrences(u"Rene\u0301"_s), (QList<TextRange>{{7, 4}}));
    EXPECT_EQ(searched.occurrences(u"Caf\u00e9"_s), (QList<TextRange>{{14, 5}}));
    EXPECT_EQ(searched.occurrences(u"在"_s), (QList<TextRange>{{12, 1}}));
}

TEST(CanonicalText, IgnoringCaseStillMatchesWholeCharacters)
{
    struct Case {
        const char* name;
        QString text;
        QString query;
        bool isContained;
    };
    const Case cases[] = {
        {"OtherCaseAndSpelling", u"Cafe\u0301"_s, u"CAF\u00c9"_s, true},
        {"OtherCaseComposedText", u"Caf\u00e9 见面"_s, u"caf\u00e9"_s, true},
        {"Chinese", u"王宫 03号"_s, u"王宫"_s, true},
        {"NotPartOfACharacter", u"Cafe\u0301"_s, u"CAFE"_s, false},
        {"NotPartOfAComposedCharacter", u"Caf\u00e9"_s, u"cafe"_s, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Ignoring case does not ignore accents: É matches é, but a plain e matches neither
        // spelling of é.
        EXPECT_EQ(CanonicalText(row.text, Qt::CaseInsensitive).contains(row.query), row.isContained);
    }
}

}
