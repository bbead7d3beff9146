/*
 * Checks how recognised Chinese speech gets its punctuation: which mark closes a sentence, where a
 * comma goes before a conjunction, how pauses between segments turn into marks, and where a
 * missing end mark belongs in the text before the caret. Each test keeps a table of named rows and
 * runs them through one loop. SCOPED_TRACE puts the row's name into a failure message, and the
 * EXPECT macros let the remaining rows run after a mismatch. The rows share no state, so a new one
 * can go anywhere in its table.
 */
#include "Kestrine/Voice/VoiceLexicon.h"

#include "VoiceTestSupport.h"

#include <gmock/gmock.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using VoiceLexicon::PunctuationInsertion;
using VoiceLexicon::RecognizedSegment;

TEST(VoiceLexicon, LastSentenceAndItsMark)
{
    struct Case {
        const char* name;
        QString text;
        // Taken as it stands in the text, without its closing separator but with any trailing
        // spaces. Text made of separators alone comes back whole, so 。。 is its own last sentence.
        QString lastSentence;
        QString mark;
    };
    // Full-width ？ and ！ and a line feed all end a sentence in these rows, and empty pieces after
    // them are dropped: 救命！ followed by two line feeds still yields 救命.
    const std::vector<Case> cases = {
        {"empty", QString(), QString(), u"。"_s},
        {"statement", u"今天很好"_s, u"今天很好"_s, u"。"_s},
        {"question ending", u"你好吗"_s, u"你好吗"_s, u"？"_s},
        {"two-character question ending", u"你在哪里"_s, u"你在哪里"_s, u"？"_s},
        {"question ending before white space", u"他来不来呢  "_s, u"他来不来呢  "_s, u"？"_s},
        {"question word inside", u"为什么不走"_s, u"为什么不走"_s, u"？"_s},
        {"question word 谁", u"他是谁啊"_s, u"他是谁啊"_s, u"？"_s},
        {"exclamation word", u"小心后面"_s, u"小心后面"_s, u"！"_s},
        {"the question wins over the exclamation", u"小心什么吗"_s, u"小心什么吗"_s, u"？"_s},
        {"only the last sentence counts", u"你去哪里？我不知道"_s, u"我不知道"_s, u"。"_s},
        {"empty pieces dropped", u"救命！\n\n"_s, u"救命"_s, u"！"_s},
        {"a line feed separates", u"为什么\n好的"_s, u"好的"_s, u"。"_s},
        {"separators only", u"。。"_s, u"。。"_s, u"。"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(VoiceLexicon::lastSentence(testCase.text), testCase.lastSentence);
        // The mark is asked of the extracted sentence, not of the whole text. In 你去哪里？我不知道 the
        // question word stands before the ？, so it must not turn the closing 。 into a second ？.
        EXPECT_EQ(VoiceLexicon::sentenceEndMark(VoiceLexicon::lastSentence(testCase.text)), testCase.mark);
    }
}

TEST(VoiceLexicon, PunctuateChinese)
{
    struct Case {
        const char* name;
        QString text;
        // False stands for a partial phrase: ASCII marks still become full width, but no end mark
        // is added. True also closes the text, replacing a trailing comma or enumeration comma
        // instead of adding a mark after it.
        bool finalize;
        QString expected;
    };
    // The comma rows sit on both sides of two limits: the text needs at least 14 characters, and
    // the conjunction must start at the sixth or later. In the list-order row 然后 starts at the
    // seventh character and 但是 at the eleventh; both are late enough, yet 但是 takes the single
    // comma because it ranks higher. A mark already in the text, even an ASCII one that is being
    // converted, rules the comma out.
    const std::vector<Case> cases = {
        {"empty", u" \n"_s, true, QString()},
        {"English only stays as it is", u"  Hello, world?  "_s, true, u"Hello, world?"_s},
        {"digits only", u"2024"_s, true, u"2024"_s},
        // 14 characters, "但是" from the sixth on.
        {"comma before a conjunction", u"我今天很想但是外面下着大雨了"_s, false, u"我今天很想，但是外面下着大雨了"_s},
        {"comma and the final mark", u"我今天很想但是外面下着大雨了"_s, true, u"我今天很想，但是外面下着大雨了。"_s},
        {"13 characters are too short", u"我今天很想但是外面下着大雨"_s, false, u"我今天很想但是外面下着大雨"_s},
        {"a conjunction at the fifth character is too early", u"我今天很但是外面下着大雨了啊"_s, false,
            u"我今天很但是外面下着大雨了啊"_s},
        {"an early conjunction gives way to a later one", u"我们但是今天一起走所以他来了"_s, false,
            u"我们但是今天一起走，所以他来了"_s},
        {"list order beats text order", u"今天下午我们然后再说但是不行"_s, false, u"今天下午我们然后再说，但是不行"_s},
        {"an existing mark stops the comma", u"我今天很想：但是外面下着大雨了"_s, false, u"我今天很想：但是外面下着大雨了"_s},
        {"an ASCII mark made full width stops the comma", u"我今天很想,但是外面下着大雨了"_s, false,
            u"我今天很想，但是外面下着大雨了"_s},
        // 11 characters in 16 UTF-16 units.
        {"characters counted as graphemes", u"e\u0301e\u0301e\u0301e\u0301e\u0301但是下雨了呀"_s, false,
            u"e\u0301e\u0301e\u0301e\u0301e\u0301但是下雨了呀"_s},
        {"a partial phrase converts ASCII marks only", u"你好吗?我很好!真的,对;是的."_s, false,
            u"你好吗？我很好！真的，对；是的."_s},
        {"a partial phrase gets no final mark", u"你好吗"_s, false, u"你好吗"_s},
        {"a final question", u"你好吗"_s, true, u"你好吗？"_s},
        {"a final statement", u"他走进门"_s, true, u"他走进门。"_s},
        {"a final exclamation", u"小心脚下"_s, true, u"小心脚下！"_s},
        {"a trailing comma becomes the mark", u"我们走吧，"_s, true, u"我们走吧。"_s},
        {"a trailing ASCII comma too", u"你在哪里,"_s, true, u"你在哪里？"_s},
        {"a trailing enumeration comma", u"苹果、"_s, true, u"苹果。"_s},
        {"an ellipsis closes", u"他沉默了…"_s, true, u"他沉默了…"_s},
        {"a closing parenthesis closes", u"他笑了（轻声）"_s, true, u"他笑了（轻声）"_s},
        {"an existing full stop", u"好的。"_s, true, u"好的。"_s},
        {"the last sentence decides", u"你去哪里？我不知道"_s, true, u"你去哪里？我不知道。"_s},
        {"trimmed first", u"\u3000 你好吗\n"_s, true, u"你好吗？"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(VoiceLexicon::punctuateChinese(testCase.text, testCase.finalize), testCase.expected);
    }
}

TEST(VoiceLexicon, PausesBetweenSegmentsBecomeMarks)
{
    struct Case {
        const char* name;
        // Each segment is text, start and duration in that order. The pause before a segment is
        // its start minus the end of the one before it: 1.3 - (0.0 + 0.5) = 0.8.
        QList<RecognizedSegment> segments;
        // Replaces the segments when there are fewer than two of them or when it already contains
        // punctuation. Otherwise it is ignored, even if every segment turns out blank and the
        // result is empty.
        QString fallback;
        bool finalize;
        QString expected;
    };
    // A pause of 0.8 ends the sentence, 0.4 gives a comma if at least four characters have come
    // since the last mark, and 0.2 gives nothing. In the restart row 我 follows a comma and the
    // next pause is 2.0 - (1.4 + 0.2) = 0.4, but one character is too few for another. In the
    // empty-segment row the pause is 1.3 - (1.0 + 5.0), which is negative; measured from the first
    // segment it would be 0.8 and add a full stop.
    const std::vector<Case> cases = {
        {"a long pause ends a sentence", {{u"今天下雨"_s, 0.0, 0.5}, {u"我们回家"_s, 1.3, 0.5}}, u"今天下雨我们回家"_s,
            false, u"今天下雨。我们回家"_s},
        {"and the final mark", {{u"今天下雨"_s, 0.0, 0.5}, {u"我们回家"_s, 1.3, 0.5}}, u"今天下雨我们回家"_s, true,
            u"今天下雨。我们回家。"_s},
        {"the sentence mark fits the sentence", {{u"你去哪里"_s, 0.0, 0.5}, {u"我回家"_s, 1.5, 0.5}}, u"你去哪里我回家"_s,
            false, u"你去哪里？我回家"_s},
        {"a shorter pause after four characters", {{u"今天下雨"_s, 0.0, 1.0}, {u"我们回家"_s, 1.4, 0.5}}, QString(),
            false, u"今天下雨，我们回家"_s},
        {"a shorter pause after fewer characters", {{u"好的"_s, 0.0, 1.0}, {u"走吧"_s, 1.4, 0.5}}, QString(), false,
            u"好的走吧"_s},
        {"no pause", {{u"今天下雨"_s, 0.0, 1.0}, {u"我们回家"_s, 1.2, 0.5}}, QString(), false, u"今天下雨我们回家"_s},
        {"the count restarts after a mark",
            {{u"今天下雨"_s, 0.0, 1.0}, {u"我"_s, 1.4, 0.2}, {u"走了"_s, 2.0, 0.3}}, QString(), false,
            u"今天下雨，我走了"_s},
        {"a segment that ends with a mark gets none", {{u"今天下雨。"_s, 0.0, 0.5}, {u"我们回家"_s, 1.3, 0.5}},
            QString(), false, u"今天下雨。我们回家"_s},
        // The pause is taken from the previous segment by position, also when that one was empty.
        {"an empty segment still times the next",
            {{u"今天下雨"_s, 0.0, 0.5}, {u"  "_s, 1.0, 5.0}, {u"我们回家"_s, 1.3, 0.1}}, QString(), false,
            u"今天下雨我们回家"_s},
        {"segment texts are trimmed", {{u" 今天下雨\n"_s, 0.0, 0.5}, {u"\u3000我们回家"_s, 1.3, 0.5}}, QString(), false,
            u"今天下雨。我们回家"_s},
        {"every segment empty", {{u" "_s, 0.0, 0.5}, {QString(), 1.3, 0.5}}, u"没有用"_s, true, QString()},
        {"a punctuated fallback wins", {{u"今天下雨"_s, 0.0, 0.5}, {u"我们回家"_s, 1.3, 0.5}}, u" 今天下雨，我们回家 "_s,
            true, u"今天下雨，我们回家。"_s},
        {"an ASCII mark in the fallback counts", {{u"今天下雨"_s, 0.0, 0.5}, {u"我们回家"_s, 1.3, 0.5}},
            u"今天下雨.我们回家"_s, false, u"今天下雨.我们回家"_s},
        {"one segment: the fallback", {{u"今天下雨"_s, 0.0, 0.5}}, u"你好吗"_s, true, u"你好吗？"_s},
        {"no segments: the fallback", {}, u"你好吗"_s, false, u"你好吗"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(VoiceLexicon::reconstructWithPauses(testCase.segments, testCase.fallback, testCase.finalize),
            testCase.expected);
    }
}

TEST(VoiceLexicon, TrailingPunctuationInsertion)
{
    struct Case {
        const char* name;
        QString text;
        // Caret offset in UTF-16 units. Values past the end count as the end, so 99 acts like 4
        // for a text of four units; zero and negative values give no insertion.
        qsizetype before;
        // Empty when the last line with text before the caret takes no mark: its marker rules it
        // out, it already ends in punctuation or a closing quote, or it holds no ideograph.
        std::optional<PunctuationInsertion> expected;
    };
    // Lets a row hold either an insertion or std::nullopt, since the returned value converts to
    // the optional field.
    const auto insert = [](qsizetype location, const QString& mark) { return PunctuationInsertion{location, mark}; };
    // The location is just after the last character that is not white space, not at the caret. In
    // the CR LF row the caret is at 8 but the text ends at 4, so the mark goes in before the first
    // line break. One # is dialogue and gets a mark, while ## is a heading and gets none.
    const std::vector<Case> cases = {
        {"action line", u"+ 你好"_s, 4, insert(4, u"。"_s)},
        {"question", u"+ 你好吗"_s, 5, insert(5, u"？"_s)},
        {"dialogue", u"# 小心"_s, 4, insert(4, u"！"_s)},
        {"dialogue without a space", u"#你好"_s, 3, insert(3, u"。"_s)},
        {"note", u"// 备注内容"_s, 7, insert(7, u"。"_s)},
        {"full-width plus", u"＋你好"_s, 3, insert(3, u"。"_s)},
        {"unmarked line", u"他走进来"_s, 4, insert(4, u"。"_s)},
        {"only the text before the caret", u"+ 你好世界"_s, 4, insert(4, u"。"_s)},
        {"past the end", u"+ 你好"_s, 99, insert(4, u"。"_s)},
        {"caret at the start of an empty line", u"# 你好\n"_s, 5, insert(4, u"。"_s)},
        {"CR LF and blank lines", u"# 你好\r\n\r\n"_s, 8, insert(4, u"。"_s)},
        {"ideographic spaces", u"# 你好\u3000\u3000"_s, 6, insert(4, u"。"_s)},
        {"spaces and tabs", u"\t+ 你好 \t"_s, 7, insert(5, u"。"_s)},
        {"the line above", u"! 客厅\n+ 他走进来\n"_s, 12, insert(11, u"。"_s)},
        {"a line after CR LF", u"! 客厅\r\n+ 他走进来"_s, 12, insert(12, u"。"_s)},
        {"character cue", u"@林默"_s, 3, std::nullopt},
        {"scene heading", u"! 客厅"_s, 4, std::nullopt},
        {"full-width scene heading", u"！客厅"_s, 3, std::nullopt},
        {"parenthetical", u"¥ 轻声"_s, 4, std::nullopt},
        {"full-width yen", u"￥轻声"_s, 3, std::nullopt},
        {"transition", u"【切至客厅"_s, 5, std::nullopt},
        {"bracket transition", u"[切至客厅"_s, 5, std::nullopt},
        {"page break", u"---分页"_s, 5, std::nullopt},
        {"heading", u"## 第一场"_s, 6, std::nullopt},
        {"comma", u"+ 你好，"_s, 5, std::nullopt},
        {"full stop", u"+ 你好。"_s, 5, std::nullopt},
        {"ASCII question mark", u"+ 你好?"_s, 5, std::nullopt},
        {"closing quote", u"+ 他说“走”"_s, 7, std::nullopt},
        {"a line above ending with a comma", u"+ 你好，\n\n"_s, 7, std::nullopt},
        {"no ideograph", u"+ hello"_s, 7, std::nullopt},
        {"marker only", u"+ "_s, 2, std::nullopt},
        {"blank text", u" \n\t\u3000"_s, 4, std::nullopt},
        {"at the start", u"+ 你好"_s, 0, std::nullopt},
        {"before the start", u"+ 你好"_s, -5, std::nullopt},
        {"empty text", QString(), 0, std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(VoiceLexicon::trailingPunctuationInsertion(testCase.text, testCase.before), testCase.expected);
    }
}
