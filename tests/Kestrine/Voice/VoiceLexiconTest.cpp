/*
 * Checks the word side of the lexicon: the fixed list of screenplay terms, which names count as
 * placeholders, the list of context phrases built from names and terms, and the replacement of
 * homophones by preset names. Tables pin down the rules, then a randomised test checks that
 * replacement keeps the length of the text, and a threaded one that it gives the right result when
 * called concurrently. The term list below also serves as the expected tail of the context
 * phrases.
 */
#include "Kestrine/Voice/VoiceLexicon.h"
#include "Kestrine/Voice/VoiceText.h"

#include "VoiceTestSupport.h"

#include <gmock/gmock.h>

#include <random>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// Written out here instead of being read from the lexicon, so that a term added, dropped or moved
// there fails the comparison. The order is part of what is checked.
const QStringList sceneTerms = {
    u"内景"_s, u"外景"_s, u"内外景"_s, u"白天"_s, u"晚上"_s, u"夜晚"_s, u"清晨"_s, u"黄昏"_s, u"深夜"_s,
    u"凌晨"_s, u"日转夜"_s, u"夜转日"_s, u"闪回"_s, u"画外音"_s, u"旁白"_s, u"特写"_s, u"推镜头"_s,
};

}

TEST(VoiceLexicon, ScreenplayTermsInOrder)
{
    EXPECT_EQ(VoiceLexicon::screenplayTerms(), sceneTerms);
}

TEST(VoiceLexicon, PlaceholderCharacterNames)
{
    struct Case {
        const char* name;
        QString text;
        bool expected;
    };
    // After trimming, a placeholder is empty, exactly 人物, or 角色 followed by at most two ASCII
    // letters or digits. White space is forgiven at the ends but not inside, so 角色 A counts as a
    // real name.
    const std::vector<Case> cases = {
        {"empty", QString(), true},
        {"spaces only", u"   \n\u3000"_s, true},
        {"人物", u"人物"_s, true},
        {"人物 with spaces", u" 人物 "_s, true},
        {"角色 alone", u"角色"_s, true},
        {"角色 and a letter", u"角色A"_s, true},
        {"角色 and a lower-case letter", u"角色b"_s, true},
        {"角色 and two digits", u"角色12"_s, true},
        {"角色 and two letters", u"角色AB"_s, true},
        {"角色 and a letter and a digit", u"角色B2"_s, true},
        {"trimmed first", u"\t角色C\n"_s, true},
        {"角色 and an ideograph", u"角色甲"_s, false},
        {"角色 and three letters", u"角色ABC"_s, false},
        {"角色 and a full-width letter", u"角色Ａ"_s, false},
        {"角色 and a dash", u"角色-"_s, false},
        {"角色 and a space", u"角色 A"_s, false},
        {"人物 and a letter", u"人物A"_s, false},
        {"人物们", u"人物们"_s, false},
        {"a real name", u"林默"_s, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(VoiceLexicon::isPlaceholderCharacterName(testCase.text), testCase.expected);
    }
}

TEST(VoiceLexicon, ContextualStringsAreRealNamesThenTermsWithoutRepeats)
{
    struct Case {
        const char* name;
        QStringList characters;
        bool includeSceneTerms;
        QStringList expected;
    };
    // A character named 旁白 is listed first as a name, so the same word has to be missing from the
    // terms that follow.
    QStringList termsAfterNarration = sceneTerms;
    termsAfterNarration.removeOne(u"旁白"_s);
    const QStringList manyNames = distinctNames(3000);
    QStringList manyNamesRepeated = manyNames;
    // Appends the names again in reverse order, each with a leading space. The expected list stays
    // in first-appearance order, which holds only if names are trimmed before comparing and the
    // earlier copy is the one kept.
    for (auto name = manyNames.crbegin(); name != manyNames.crend(); ++name)
        manyNamesRepeated.append(u" "_s + *name);
    // A name needs two graphemes, not two UTF-16 units: e with U+0301 is two units but one
    // character and is dropped, while Li stays.
    const std::vector<Case> cases = {
        {"repeats, placeholders and one-character names dropped", {u"林默"_s, u"林默"_s, u"角色A"_s, u"苏"_s}, false,
            {u"林默"_s}},
        {"with the scene terms", {u"林默"_s, u"林默"_s, u"角色A"_s, u"苏"_s}, true, QStringList{u"林默"_s} + sceneTerms},
        {"names trimmed before comparing", {u" 苏晴 "_s, u"苏晴"_s, u"人物"_s, u"\u3000"_s}, false, {u"苏晴"_s}},
        {"a name that is also a term comes once, first", {u"旁白"_s}, true, QStringList{u"旁白"_s} + termsAfterNarration},
        {"nothing", {}, false, {}},
        {"terms only", {}, true, sceneTerms},
        {"two characters counted as graphemes", {u"e\u0301"_s, u"Li"_s}, false, {u"Li"_s}},
        {"thousands of names, each again later", manyNamesRepeated + sceneTerms, true, manyNames + sceneTerms},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(VoiceLexicon::contextualStrings(testCase.characters, testCase.includeSceneTerms), testCase.expected);
    }
}

TEST(VoiceLexicon, HomophonesOfPresetNamesBecomeTheNames)
{
    struct Case {
        const char* name;
        QString text;
        QStringList names;
        QString expected;
    };
    // A stretch of text as long as a name is replaced when its syllables match, whatever the
    // tones. Longer names are tried first, so 李明光 becomes 黎明光 although 李明 is listed earlier and
    // matches the first two characters. A name already written correctly is stepped over whole: in
    // 林默然 the match of 林默 uses up 默, so 墨然 cannot claim 默然.
    const std::vector<Case> cases = {
        {"a homophone", u"林墨说"_s, {u"林默"_s}, u"林默说"_s},
        {"the name itself", u"林默说"_s, {u"林默"_s}, u"林默说"_s},
        {"another tone of the same syllable", u"临模来了"_s, {u"林默"_s}, u"林默来了"_s},
        {"every occurrence, at both ends", u"林墨和临默"_s, {u"林默"_s}, u"林默和林默"_s},
        {"a different syllable", u"林木说"_s, {u"林默"_s}, u"林木说"_s},
        {"the longer name first", u"李明光来了"_s, {u"李明"_s, u"黎明光"_s}, u"黎明光来了"_s},
        {"equal lengths keep their given order", u"林模"_s, {u"林墨"_s, u"林默"_s}, u"林墨"_s},
        {"equal lengths keep their given order, reversed", u"林模"_s, {u"林默"_s, u"林墨"_s}, u"林默"_s},
        {"an exact name is passed over whole", u"林默然"_s, {u"林默"_s, u"墨然"_s}, u"林默然"_s},
        {"names trimmed", u"苏青走了"_s, {u" 苏晴\n"_s}, u"苏晴走了"_s},
        {"one-character names ignored", u"墨说"_s, {u"默"_s}, u"墨说"_s},
        {"placeholders ignored", u"角色A说"_s, {u"角色A"_s}, u"角色A说"_s},
        {"names not all ideographs ignored", u"林墨A说"_s, {u"林默A"_s, u"Max"_s}, u"林墨A说"_s},
        {"a space inside the window", u"林 墨"_s, {u"林默"_s}, u"林 墨"_s},
        {"a combining mark makes no ideograph", u"林墨\u0301说"_s, {u"林默"_s}, u"林墨\u0301说"_s},
        {"a lone surrogate beside the window", QChar(0xD800) + u"林墨"_s + QChar(0xDC00), {u"林默"_s},
            QChar(0xD800) + u"林默"_s + QChar(0xDC00)},
        {"no names", u"林墨说"_s, {}, u"林墨说"_s},
        {"empty text", QString(), {u"林默"_s}, QString()},
        {"the window does not fit", u"林"_s, {u"林默"_s}, u"林"_s},
        {"after thousands of names", u"林墨说"_s, distinctNames(3000) << u"林默"_s, u"林默说"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(VoiceLexicon::normalizePresetCharacters(testCase.text, testCase.names), testCase.expected);
    }
}

TEST(VoiceLexicon, HomophoneReplacementNeverChangesTheLength)
{
    // Homophones of the names, their exact characters, other ideographs, ASCII, marks, emoji and surrogates.
    const QStringList pieces = {u"林"_s, u"临"_s, u"墨"_s, u"默"_s, u"模"_s, u"苏"_s, u"晴"_s, u"青"_s, u"然"_s,
        u"说"_s, u"a"_s, u" "_s, u"\u0301"_s, u"。"_s, u"😀"_s, QString(QChar(0xD800)), QString(QChar(0xDC00)),
        u"\r\n"_s};
    // Overlapping names such as 林默, 默然 and 林默然 stand beside ones that replacement ignores: a
    // single character, a placeholder and a Latin name.
    const QStringList nameChoices = {u"林默"_s, u"苏晴"_s, u"默然"_s, u"林默然"_s, u"苏"_s, u"角色B"_s, u"Lin"_s};
    // The fixed seed makes every run build the same texts, so a failing round can be repeated.
    std::mt19937 random(20240613);
    // The remainder keeps the index in range; the list must not be empty.
    const auto pick = [&](const QStringList& list) { return list[qsizetype(random() % list.size())]; };
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int length = int(random() % 40);
        for (int piece = 0; piece < length; ++piece)
            text += pick(pieces);
        QStringList names;
        const int nameCount = int(random() % 4);
        for (int index = 0; index < nameCount; ++index)
            names.append(pick(nameChoices));

        const QString result = VoiceLexicon::normalizePresetCharacters(text, names);
        SCOPED_TRACE(text.toStdString());
        // Units and graphemes are checked separately because they can disagree: 墨 with U+0301 is
        // two units but one character. ASSERT stops at the first bad round, with its text in the
        // trace.
        ASSERT_EQ(result.size(), text.size());
        ASSERT_EQ(VoiceText::characterCount(result), VoiceText::characterCount(text));
    }
}

TEST(VoiceLexicon, HomophonesCanBeReplacedOnManyThreadsAtOnce)
{
    // Sized before the threads start and not resized while they run, so each thread writes its own
    // element without a lock.
    std::vector<QString> results(6);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < results.size(); ++index) {
        // The index is captured by value because the loop variable changes while the threads are
        // running.
        threads.emplace_back([&results, index] {
            for (int round = 0; round < 20; ++round)
                results[index] = VoiceLexicon::normalizePresetCharacters(u"林墨对苏青说"_s, {u"林默"_s, u"苏晴"_s});
        });
    }
    // Joining comes before the results are read, and a std::thread destroyed while still joinable
    // would end the program.
    for (std::thread& thread : threads)
        thread.join();
    for (const QString& result : results)
        EXPECT_EQ(result, u"林默对苏晴说"_s);
}
