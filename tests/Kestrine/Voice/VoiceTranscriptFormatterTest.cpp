/*
 * Checks how dictated phrases become manuscript lines, mostly with tables of spoken text and
 * expected text. The tests for format cover the whole line: prefix, character cue, end mark and
 * names put right. The others call the steps for scene headings, transitions, scene-like phrases
 * and leading line breaks directly, so a failure there points to one rule. The tests share only
 * slotOfKind and no state, so they can run in any order.
 */
#include "Kestrine/Voice/VoiceTranscriptFormatter.h"

#include "VoiceTestSupport.h"

#include <gmock/gmock.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// The id is new on each call and the key is fixed, so expected texts can depend only on the kind
// and the name. Without a name, a character slot gets the cue @人物.
VoiceSlot slotOfKind(VoiceSlotKind kind, const QString& characterName = QString())
{
    return VoiceSlot(QUuid::createUuid(), u"1", kind, characterName);
}

}

TEST(VoiceTranscriptFormatter, FormatsEverySlotKind)
{
    struct Case {
        const char* name;
        VoiceSlot slot;
        QString spoken;
        // True when the same character goes on speaking: the cue line is left out and the line
        // starts at "# ".
        bool isContinuing;
        // Ends the cue line, so it shows only in results with both a cue and dialogue; the CR LF
        // row proves it is written as given.
        QString newline;
        // Only a final phrase gets an end mark: 你好吗 stays bare while partial and ends in ？ once
        // final. A phrase that is blank after trimming yields just the opener, even when final.
        bool isFinal;
        // For an empty phrase this is what stands before the words to come, which is why the paren
        // opener leaves its bracket open.
        QString expected;
    };
    const VoiceSlot linMo = slotOfKind(VoiceSlotKind::character, u"林默"_s);
    // A sceneOrAction slot has three outcomes, decided by the phrase: 淡出 becomes a transition in
    // 【】, 室外操场 a heading after "! ", and 他走进客厅 an action after "+ ". An action slot knows only the
    // first and the last, so there 室外操场 stays as spoken.
    const std::vector<Case> cases = {
        // Line openers, for an empty phrase.
        {"scene opener", slotOfKind(VoiceSlotKind::scene), QString(), false, u"\n"_s, false, u"! "_s},
        {"scene or action opener", slotOfKind(VoiceSlotKind::sceneOrAction), QString(), false, u"\n"_s, false, u"+ "_s},
        {"action opener", slotOfKind(VoiceSlotKind::action), QString(), false, u"\n"_s, false, u"+ "_s},
        {"note opener", slotOfKind(VoiceSlotKind::note), QString(), false, u"\n"_s, false, u"// "_s},
        {"paren opener", slotOfKind(VoiceSlotKind::paren), QString(), false, u"\n"_s, false, u"¥ （"_s},
        {"character opener", linMo, QString(), false, u"\n"_s, false, u"@林默\n# "_s},
        {"character opener, same character", linMo, QString(), true, u"\n"_s, false, u"# "_s},
        {"blank phrase is empty", slotOfKind(VoiceSlotKind::note), u" \n\u3000"_s, false, u"\n"_s, true, u"// "_s},
        // Character cue and dialogue.
        {"final dialogue", linMo, u"你好吗"_s, false, u"\n"_s, true, u"@林默\n# 你好吗？"_s},
        {"dialogue with CR LF", linMo, u"你好吗"_s, false, u"\r\n"_s, true, u"@林默\r\n# 你好吗？"_s},
        {"partial dialogue", linMo, u"你好吗"_s, false, u"\n"_s, false, u"@林默\n# 你好吗"_s},
        {"continued dialogue", linMo, u"我走了"_s, true, u"\n"_s, true, u"# 我走了。"_s},
        {"unnamed character", slotOfKind(VoiceSlotKind::character), u"你好"_s, false, u"\n"_s, true, u"@人物\n# 你好。"_s},
        // Action and transitions.
        {"transition", slotOfKind(VoiceSlotKind::action), u"切至客厅。"_s, false, u"\n"_s, true, u"【切至客厅】"_s},
        {"final action", slotOfKind(VoiceSlotKind::action), u"他走进门"_s, false, u"\n"_s, true, u"+ 他走进门。"_s},
        {"partial action", slotOfKind(VoiceSlotKind::action), u"他走进门"_s, false, u"\n"_s, false, u"+ 他走进门"_s},
        {"an action slot writes no heading", slotOfKind(VoiceSlotKind::action), u"室外操场"_s, false, u"\n"_s, false,
            u"+ 室外操场"_s},
        // Scene or action, by what was said.
        {"outdoor heading word", slotOfKind(VoiceSlotKind::sceneOrAction), u"室外操场"_s, false, u"\n"_s, true,
            u"! 外 操场"_s},
        {"interior token", slotOfKind(VoiceSlotKind::sceneOrAction), u"内 客厅 夜"_s, false, u"\n"_s, true,
            u"! 内 客厅 - 夜"_s},
        {"an action line", slotOfKind(VoiceSlotKind::sceneOrAction), u"他走进客厅"_s, false, u"\n"_s, true,
            u"+ 他走进客厅。"_s},
        {"a transition", slotOfKind(VoiceSlotKind::sceneOrAction), u"淡出"_s, false, u"\n"_s, true, u"【淡出】"_s},
        // Scene headings are not punctuated.
        {"only the lead-in", slotOfKind(VoiceSlotKind::scene), u"场次"_s, false, u"\n"_s, true, u"! "_s},
        {"spoken heading", slotOfKind(VoiceSlotKind::scene), u"场景：外景 街道 夜晚。"_s, false, u"\n"_s, true,
            u"! 外 街道 - 夜"_s},
        {"a heading keeps an ASCII period", slotOfKind(VoiceSlotKind::scene), u"客厅."_s, false, u"\n"_s, true,
            u"! 内 客厅."_s},
        {"a transition loses it", slotOfKind(VoiceSlotKind::action), u"切至客厅."_s, false, u"\n"_s, true,
            u"【切至客厅】"_s},
        // Parentheticals are wrapped, not punctuated.
        {"parenthetical", slotOfKind(VoiceSlotKind::paren), u"轻声"_s, false, u"\n"_s, true, u"¥ （轻声）"_s},
        {"full-width parentheses kept", slotOfKind(VoiceSlotKind::paren), u"（笑）"_s, false, u"\n"_s, true,
            u"¥ （笑）"_s},
        {"ASCII parentheses kept", slotOfKind(VoiceSlotKind::paren), u"(笑)"_s, false, u"\n"_s, true, u"¥ (笑)"_s},
        {"final note", slotOfKind(VoiceSlotKind::note), u"记得改这里"_s, false, u"\n"_s, true, u"// 记得改这里。"_s},
        {"phrase trimmed", slotOfKind(VoiceSlotKind::note), u"  记得改这里 \n"_s, false, u"\n"_s, false,
            u"// 记得改这里"_s},
    };
    for (const Case& testCase : cases) {
        // EXPECT_EQ lets the loop go on after a failure, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(testCase.name);
        // The empty name list keeps homophone replacement out of these results; the next test
        // covers it.
        EXPECT_EQ(VoiceTranscriptFormatter::format(testCase.spoken, testCase.slot, testCase.isContinuing,
                      testCase.newline, {}, testCase.isFinal),
            testCase.expected);
    }
}

TEST(VoiceTranscriptFormatter, WritesPresetNamesForTheirHomophones)
{
    const QStringList names = {u"林默"_s, u"苏晴"_s};
    // The cue comes from the slot, while the spoken 林墨 is matched against the whole list and
    // becomes 林默, a name other than the speaker's.
    EXPECT_EQ(VoiceTranscriptFormatter::format(u"林墨你来了"_s, slotOfKind(VoiceSlotKind::character, u"苏晴"_s), false,
                  u"\n", names, true),
        u"@苏晴\n# 林默你来了。"_s);
    // Names are put right in partial phrases too, so the text does not wait for the final result
    // to show them.
    EXPECT_EQ(VoiceTranscriptFormatter::format(u"苏青走进客厅"_s, slotOfKind(VoiceSlotKind::action), false, u"\n",
                  names, false),
        u"+ 苏晴走进客厅"_s);
    // The replacement also reaches words that are then wrapped in parentheses.
    EXPECT_EQ(VoiceTranscriptFormatter::format(u"苏青笑"_s, slotOfKind(VoiceSlotKind::paren), false, u"\n", names, false),
        u"¥ （苏晴笑）"_s);
}

TEST(VoiceTranscriptFormatter, SceneHeadingsFromSpeech)
{
    struct Case {
        QString spoken;
        QString expected;
    };
    // A heading is built as interior, place, then " - " and time. 场景，内景，卧室，清晨 loses its lead-in,
    // 内景 shortens to 内 and 清晨 to 晨, which gives 内 卧室 - 晨. With no interior spoken, a place that
    // starts with an outdoor word gets 外 and others get 内, so 街道 is outside but 小街道 is not. Longer
    // words must win over shorter ones they contain: if 夜 were taken before 日转夜, 日转 would be left
    // in the place.
    const std::vector<Case> cases = {
        {u"场景：外景 街道 夜晚。"_s, u"外 街道 - 夜"_s},
        {u"客厅"_s, u"内 客厅"_s},
        {u"海边黄昏"_s, u"外 海边 - 黄昏"_s},
        {u"内/外 车内 日转夜"_s, u"内/外 车内 - 日转夜"_s},
        {u"内景"_s, u"内"_s},
        {u"夜"_s, u"内 夜"_s},
        {u"场次"_s, QString()},
        {QString(), QString()},
        {u"。，"_s, QString()},
        // Lead-ins with white space and punctuation.
        {u"场景 :：，,。 书房"_s, u"内 书房"_s},
        {u"场次\u3000客厅"_s, u"内 客厅"_s},
        {u"场景，内景，卧室，清晨"_s, u"内 卧室 - 晨"_s},
        // Every interior prefix, longest first.
        {u"内/外景 车内"_s, u"内/外 车内"_s},
        {u"内外景 车内"_s, u"内/外 车内"_s},
        {u"室内外，走廊—凌晨"_s, u"内/外 走廊 - 凌晨"_s},
        {u"内外 阳台"_s, u"内/外 阳台"_s},
        {u"内斜杠外 车库 夜间"_s, u"内/外 车库 - 夜"_s},
        {u"内或外 门廊"_s, u"内/外 门廊"_s},
        {u"室内 书房"_s, u"内 书房"_s},
        {u"内 书房"_s, u"内 书房"_s},
        {u"外景 街道"_s, u"外 街道"_s},
        {u"室外操场"_s, u"外 操场"_s},
        {u"外 院子"_s, u"外 院子"_s},
        {u"内外"_s, u"内/外"_s},
        // Times, longest and first listed first.
        {u"客厅 日转夜"_s, u"内 客厅 - 日转夜"_s},
        {u"客厅 夜转日"_s, u"内 客厅 - 夜转日"_s},
        {u"客厅 白天"_s, u"内 客厅 - 日"_s},
        {u"客厅 日间"_s, u"内 客厅 - 日"_s},
        {u"客厅 日景"_s, u"内 客厅 - 日"_s},
        {u"客厅 晚上"_s, u"内 客厅 - 夜"_s},
        {u"客厅 夜景"_s, u"内 客厅 - 夜"_s},
        {u"客厅 黑夜"_s, u"内 客厅 - 夜"_s},
        {u"客厅 早晨"_s, u"内 客厅 - 晨"_s},
        {u"客厅 早上"_s, u"内 客厅 - 晨"_s},
        {u"客厅 傍晚"_s, u"内 客厅 - 黄昏"_s},
        {u"码头深夜"_s, u"外 码头 - 深夜"_s},
        {u"客厅 黎明"_s, u"内 客厅 - 黎明"_s},
        {u"客厅 午后"_s, u"内 客厅 - 午后"_s},
        {u"客厅 日"_s, u"内 客厅 - 日"_s},
        {u"客厅-晨"_s, u"内 客厅 - 晨"_s},
        {u"客厅 昏"_s, u"内 客厅 - 昏"_s},
        // A time with nothing before it is the place.
        {u"内景 白天"_s, u"内 白天"_s},
        // "/" is trimmed after the interior but stays before the time.
        {u"外景/天台/傍晚"_s, u"外 天台/ - 黄昏"_s},
        // Outdoor places.
        {u"街道 日"_s, u"外 街道 - 日"_s},
        {u"公园长椅"_s, u"外 公园长椅"_s},
        {u"楼下便利店"_s, u"外 楼下便利店"_s},
        {u"沙漠"_s, u"外 沙漠"_s},
        {u"小街道"_s, u"内 小街道"_s},
        // End marks: "." stays, the others go.
        {u"客厅."_s, u"内 客厅."_s},
        {u"客厅，、；;,"_s, u"内 客厅"_s},
    };
    for (const Case& testCase : cases) {
        // The phrase serves as the row's name, since these rows have no other label.
        SCOPED_TRACE(testCase.spoken.toStdString());
        EXPECT_EQ(VoiceTranscriptFormatter::sceneHeadingFromSpeech(testCase.spoken), testCase.expected);
    }
}

TEST(VoiceTranscriptFormatter, TransitionsAndSceneLikePhrases)
{
    struct TransitionCase {
        QString spoken;
        // No value means the phrase is not a transition, which differs from a transition with
        // empty text.
        std::optional<QString> expected;
    };
    // The transition word has to open the phrase, so 他切至客厅 is refused, and 切 alone is not enough.
    // Trailing commas, semicolons and full stops go, "." included, but ！ stays inside the
    // brackets.
    const std::vector<TransitionCase> transitions = {
        {u"切至客厅。"_s, u"【切至客厅】"_s},
        {u"淡入 ,"_s, u"【淡入】"_s},
        {u"淡出、；;\n"_s, u"【淡出】"_s},
        {u"叠化到回忆"_s, u"【叠化到回忆】"_s},
        {u"黑场"_s, u"【黑场】"_s},
        {u"切至客厅."_s, u"【切至客厅】"_s},
        {u"切至客厅！"_s, u"【切至客厅！】"_s},
        {u"他切至客厅"_s, std::nullopt},
        {u"切"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const TransitionCase& testCase : transitions) {
        SCOPED_TRACE(testCase.spoken.toStdString());
        EXPECT_EQ(VoiceTranscriptFormatter::transitionFromSpeech(testCase.spoken), testCase.expected);
    }

    struct SceneCase {
        QString spoken;
        bool expected;
    };
    // Only the start of the phrase counts. 内 or 外 alone needs a separator or the end after it,
    // otherwise 内人来了 and 外面下雨了 would turn into headings; 内景 and 室外 may run straight into the
    // place. A place with a time, such as 客厅 夜, is not enough without such a start.
    const std::vector<SceneCase> phrases = {
        {QString(), false},
        {u"内 客厅"_s, true},
        {u"外"_s, true},
        {u"内/外 车内"_s, true},
        {u"内外 阳台"_s, true},
        {u"内景客厅"_s, true},
        {u"外景"_s, true},
        {u"内外景"_s, true},
        {u"室内书房"_s, true},
        {u"室外操场"_s, true},
        {u"室内外走廊"_s, true},
        {u"场景客厅"_s, true},
        {u"场次三"_s, true},
        {u"内人来了"_s, false},
        {u"外面下雨了"_s, false},
        {u"他走进客厅"_s, false},
        {u"客厅 夜"_s, false},
    };
    for (const SceneCase& testCase : phrases) {
        SCOPED_TRACE(testCase.spoken.toStdString());
        EXPECT_EQ(VoiceTranscriptFormatter::looksLikeSceneHeading(testCase.spoken), testCase.expected);
    }
}

TEST(VoiceTranscriptFormatter, LeadingSeparator)
{
    struct Case {
        const char* name;
        QString text;
        // Counted in UTF-16 units, as QString does, so 你好 ends at 2.
        qsizetype location;
        QString expected;
    };
    // The answer depends on the character just before the location: none is needed at the start or
    // after CR or LF, otherwise the given line break is returned. A location past the end counts
    // as the end, so 99 in 你好 looks at 好 and asks for a break. Between CR and LF the CR already
    // suffices.
    const std::vector<Case> cases = {
        {"start of the text", u"你好"_s, 0, QString()},
        {"before the start", u"你好"_s, -1, QString()},
        {"empty text", QString(), 3, QString()},
        {"after text", u"你好"_s, 2, u"\r\n"_s},
        {"inside text", u"你好\n世界"_s, 1, u"\r\n"_s},
        {"after a line feed", u"你好\n"_s, 3, QString()},
        {"after a carriage return", u"你好\r"_s, 3, QString()},
        {"after CR LF", u"你好\r\n"_s, 4, QString()},
        {"between CR and LF", u"你好\r\n"_s, 3, QString()},
        {"past the end after a line break", u"你好\n"_s, 99, QString()},
        {"past the end after text", u"你好"_s, 99, u"\r\n"_s},
        {"a line separator is no line break here", u"你好\u2028"_s, 3, u"\r\n"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // CR LF is passed although some texts hold a bare LF, which shows that the separator comes
        // from the argument and not from the text.
        EXPECT_EQ(VoiceTranscriptFormatter::leadingSeparator(testCase.text, testCase.location, u"\r\n"),
            testCase.expected);
    }
}
