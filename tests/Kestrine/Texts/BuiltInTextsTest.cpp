/*
 * Checks the texts built into the program: the usage guide, the sample script, the legal notice
 * and the version line in it. The guide is compared line by line with a full copy, whereas the
 * sample is checked by structure, with a cover block of keys followed by script lines that are
 * counted by pattern. The notice is searched for its headings in order, and its component list is
 * parsed into entries that are compared with a table. Each of these tests rests on splitting the
 * text at \n, so fixed line positions matter throughout.
 */
#include "Kestrine/Release/ApplicationInfo.h"
#include "Kestrine/Texts/BuiltInScriptTemplates.h"
#include "Kestrine/Texts/LegalCompliance.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <gmock/gmock.h>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// Empty parts are kept, so blank lines hold their index and a final line break would add one more
// empty line to the count.
QStringList linesOf(const QString& text)
{
    return text.split(u'\n');
}

// The key and value of a "key: value" line split at its first ASCII colon, as the cover block reads it.
std::optional<std::pair<QString, QString>> keyAndValue(const QString& line)
{
    const qsizetype colon = line.indexOf(u':');
    // Rejects a missing colon (-1) as well as one at the start (0), which would give an empty key.
    if (colon <= 0)
        return std::nullopt;
    // Only the first colon splits, so a value may contain others: "a: b:c" gives a and "b:c".
    return std::pair{line.left(colon).trimmed(), line.mid(colon + 1).trimmed()};
}

TEST(UsageGuide, IsTheTemplateWithLinuxShortcuts)
{
    const QStringList expected = {
        u"## 诺维澜笺 · 快速上手模板"_s,
        QString(),
        u"// 这是一份可以直接修改的“活说明书”。"_s,
        u"// 行首符号自动识别格式：! 场景、+ 动作、@ 人物、# 台词、¥ 情绪指示、【】 转场、// 备注。"_s,
        QString(),
        u"! 内 咖啡馆靠窗位 - 日"_s,
        QString(),
        u"+ 午后阳光斜落在桌面上。屏幕光标轻轻闪烁。"_s,
        u"+ 点击底部任意人物头像（或按 Ctrl+R），即可直接进入「语音写作模式」——输入法会暂时关闭，开口说话就能实时成稿。"_s,
        QString(),
        u"@ 林野"_s,
        u"¥ （轻点底部头像，开口试说一句台词）"_s,
        u"# 只要记住感叹号写场景、@ 写人物、# 写台词，停顿一下会自动分句加标点。"_s,
        QString(),
        u"@ 苏晴"_s,
        u"# 写完想切回键盘打字，或者想看大屏双页怎么办？"_s,
        QString(),
        u"@ 林野"_s,
        u"¥ （抬手指向底部右侧的红色停止按钮）"_s,
        u"# 按 Esc 或点语音栏右侧的 × 立刻退出；大屏上按 Ctrl+D 可以前后双页连续写作，按 Ctrl+\\ 一键进入沉浸专注模式。"_s,
        QString(),
        u"【切至】"_s,
        QString(),
        u"! 外 咖啡馆门口 - 黄昏"_s,
        QString(),
        u"+ 晚风吹动门帘。林野合上设备，右上角随时可以在「剧本模式」与「纯净笔记模式」之间切换。"_s,
        QString(),
        u"@ 苏晴"_s,
        u"# 所有稿件都是你自己选定的文件夹里的纯文本文件，左侧「文稿」栏列出这些文件夹；不登录、不上传，随时可以一键导出 Word 或 PDF 正式稿。"_s,
    };
    const QString guide = BuiltInScriptTemplates::usageGuide();
    const QStringList lines = linesOf(guide);

    // ASSERT, because the loop uses the same index in both lists and a longer guide would run past
    // the end of expected.
    ASSERT_EQ(lines.size(), 29);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(lines[i], expected[i]);
    }
    EXPECT_FALSE(guide.endsWith(u'\n'));
    EXPECT_FALSE(guide.contains(u'\r'));
    // Three shortcuts in their "Ctrl+" form, each 5 bytes where a one-symbol form would take 3.
    EXPECT_EQ(guide.toUtf8().size(), 1322);
}

// Members are initialised in the order of declaration, so excerpt has to stay above lines, which
// is split from it. GoogleTest makes a new fixture for each test, so a size check in one test does
// not protect another.
class EchoExcerpt : public testing::Test {
protected:
    const QString excerpt = BuiltInScriptTemplates::echoExcerpt();
    const QStringList lines = linesOf(excerpt);

    // Skips the cover block at indexes 0 to 11 and the empty line at 12, which leaves 26 of the 39
    // lines.
    QStringList scriptLines() const { return lines.mid(13); }

    // Counts matching lines, not matches. A line may count for several patterns, and a pattern
    // without ^ could match anywhere in it.
    qsizetype countScriptLines(const QRegularExpression& pattern) const
    {
        qsizetype count = 0;
        for (const QString& line : scriptLines()) {
            if (pattern.match(line).hasMatch())
                ++count;
        }
        return count;
    }
};

TEST_F(EchoExcerpt, HasThirtyNineLinesWithoutFinalLineBreak)
{
    EXPECT_EQ(lines.size(), 39);
    EXPECT_FALSE(excerpt.endsWith(u'\n'));
    EXPECT_FALSE(excerpt.contains(u'\r'));
}

TEST_F(EchoExcerpt, OpensWithTheCoverBlockKeysInOrder)
{
    ASSERT_EQ(lines.size(), 39);
    EXPECT_EQ(lines[0], u"---"_s);
    EXPECT_EQ(lines[11], u"---"_s);
    EXPECT_TRUE(lines[12].isEmpty());

    // The order matters: the keys are compared as a list, which also shows a repeated key that the
    // hash below would hide.
    const QStringList expectedKeys = {
        u"brand"_s, u"series"_s, u"title"_s,    u"draft"_s,
        u"header"_s, u"producer"_s, u"phone"_s, u"email"_s,
        u"address"_s, u"cover"_s,
    };
    QStringList keys;
    QHash<QString, QString> values;
    for (qsizetype i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i + 1);
        const auto entry = keyAndValue(lines[i]);
        // ASSERT, because entry is dereferenced next.
        ASSERT_TRUE(entry.has_value());
        EXPECT_FALSE(entry->second.isEmpty());
        keys << entry->first;
        values.insert(entry->first, entry->second);
    }
    EXPECT_EQ(keys, expectedKeys);

    EXPECT_EQ(values.value(u"title"_s), u"回声"_s);
    EXPECT_EQ(values.value(u"cover"_s), u"true"_s);

    // Accepts single characters spread out with spaces: "A B  C" matches, "AB C" does not.
    static const QRegularExpression spacedCharacters(u"^\\S(?: +\\S)+$"_s);
    EXPECT_TRUE(spacedCharacters.match(values.value(u"brand"_s)).hasMatch());
    EXPECT_TRUE(values.value(u"brand"_s).contains(u"  "_s));
    EXPECT_TRUE(spacedCharacters.match(values.value(u"series"_s)).hasMatch());

    // value() returns a copy, so removing the spaces here leaves the stored series spaced. The
    // header is expected to open with the closed-up form.
    const QString compactSeries = values.value(u"series"_s).remove(u' ');
    const QString composedHeader = u"《"_s + compactSeries + u"》之《"_s
        + values.value(u"title"_s) + u"》"_s;
    const QString header = values.value(u"header"_s);
    EXPECT_TRUE(header.startsWith(composedHeader)) << header.toStdString();
    // The header must go on after the composed part.
    EXPECT_GT(header.size(), composedHeader.size());

    for (const QString& key : {u"phone"_s, u"email"_s, u"address"_s}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(values.value(key).contains(u'X'));
    }
}

TEST_F(EchoExcerpt, ScriptHasEveryRequiredKindOfLine)
{
    ASSERT_EQ(scriptLines().size(), 26);

    struct Case {
        const char* kind;
        QString pattern;
        qsizetype minimum;
        qsizetype maximum;
    };
    // Equal bounds demand an exact count, while 26, the number of script lines, sets no real upper
    // limit. The patterns overlap: a cue such as "@甲（乙）" counts both as a character cue and as a
    // voice-over cue. The two narrower heading patterns exclude each other, so their 1 and 2 make
    // up the 3 headings.
    const std::vector<Case> cases = {
        {"scene heading", u"^! "_s, 3, 3},
        {"scene heading without interior or exterior token", u"^! (?!内 |外 |内外 |内/外 )\\S"_s, 1, 1},
        {"interior scene heading with a time of day", u"^! 内 \\S.* - \\S+$"_s, 2, 2},
        {"action", u"^\\+ \\S"_s, 2, 26},
        {"action with a bold name", u"^\\+ .*\\*\\*[^*]+\\*\\*"_s, 1, 26},
        {"subtitle by keyword", u"^@字幕 \\S"_s, 1, 1},
        {"character cue", u"^@(?!字幕 )[^\\s@]+$"_s, 2, 26},
        {"voice-over cue", u"^@[^\\s（]+（[^）]+）$"_s, 1, 26},
        {"dialogue", u"^# \\S"_s, 2, 26},
        {"parenthetical", u"^¥ （[^）]+）$"_s, 1, 1},
        {"transition", u"^【[^】]+】$"_s, 1, 1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.kind);
        const QRegularExpression pattern(testCase.pattern);
        // An invalid pattern matches nothing, which would otherwise look like a missing kind of
        // line.
        ASSERT_TRUE(pattern.isValid());
        const qsizetype count = countScriptLines(pattern);
        EXPECT_GE(count, testCase.minimum);
        EXPECT_LE(count, testCase.maximum);
    }
}

TEST_F(EchoExcerpt, ScriptBlocksAreSeparatedBySingleEmptyLines)
{
    const QStringList script = scriptLines();
    ASSERT_FALSE(script.isEmpty());
    EXPECT_FALSE(script.first().isEmpty());
    EXPECT_FALSE(script.last().isEmpty());
    // Only the start of a line is tested; the bare @ lets cues and @字幕 lines through without a
    // space.
    static const QRegularExpression marked(u"^(?:! |\\+ |@|# |¥ |【)"_s);
    for (qsizetype i = 0; i < script.size(); ++i) {
        SCOPED_TRACE(i + 14);
        // This also rejects a separator made of spaces, since trimming would change it.
        EXPECT_EQ(script[i], script[i].trimmed());
        if (script[i].isEmpty()) {
            // Two empty lines in a row fail here, so blocks stay one empty line apart.
            EXPECT_FALSE(script[i - 1].isEmpty());
        } else {
            EXPECT_TRUE(marked.match(script[i]).hasMatch()) << script[i].toStdString();
        }
    }
}

TEST(OfficialChannel, IsAValidHttpsURLMadeOnce)
{
    const QUrl& url = LegalCompliance::officialChannelURL();
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), u"https"_s);
    EXPECT_FALSE(url.host().isEmpty());
    EXPECT_EQ(url.toString(), QString(LegalCompliance::officialChannelURLString));
    // Compares addresses, not values: a second call must return a reference to the same object
    // instead of making a new URL.
    EXPECT_EQ(&url, &LegalCompliance::officialChannelURL());
}

const QString componentsHeading = u"三、Linux 版使用的第三方开源组件与许可"_s;

// A field stays empty when the notice has no line for it, and the tests rely on this to notice a
// missing one.
struct ComponentEntry {
    QString title;
    QString licence;
    QString source;
    QString note;
};

// The "• " entries of the notice with their indented licence, source and note lines.
std::vector<ComponentEntry> componentEntries(const QString& notice)
{
    std::vector<ComponentEntry> entries;
    for (const QString& line : linesOf(notice)) {
        // An indented line before the first bullet has no entry to belong to and is skipped. Lines
        // that are neither bulleted nor indented are skipped too, but they do not close the
        // current entry.
        if (line.startsWith(u"• "_s)) {
            entries.push_back({line.mid(2), {}, {}, {}});
        } else if (!entries.empty() && line.startsWith(u"  "_s)) {
            ComponentEntry& entry = entries.back();
            // The prefix is five units long, two spaces, two characters and the full-width colon,
            // hence mid(5); the other two prefixes have the same length.
            if (line.startsWith(u"  协议："_s))
                entry.licence = line.mid(5);
            else if (line.startsWith(u"  源码："_s))
                entry.source = line.mid(5);
            else if (line.startsWith(u"  说明："_s))
                entry.note = line.mid(5);
        }
    }
    return entries;
}

TEST(FullNotice, HasFiveBlocksInOrder)
{
    // Four headings for five blocks: the opening block has none and is checked by its first line
    // further down.
    const QStringList headings = {
        u"一、作品归属与本机隐私声明"_s,
        u"二、字体与系统图标合规说明"_s,
        componentsHeading,
        u"四、MIT License 通用声明（适用于上述 MIT 许可组件）"_s,
    };
    const QString notice = LegalCompliance::fullNotice();
    EXPECT_FALSE(notice.startsWith(u'\n'));
    EXPECT_FALSE(notice.endsWith(u'\n'));
    EXPECT_FALSE(notice.contains(u"\n\n\n"_s));

    // Every block heading opens a block after one empty line, in order.
    qsizetype previous = -1;
    for (const QString& heading : headings) {
        const qsizetype at = notice.indexOf(u"\n\n"_s + heading + u'\n');
        // indexOf gives -1 for a missing heading, which is never greater than previous, so absence
        // fails here just like a wrong order.
        EXPECT_GT(at, previous) << heading.toStdString();
        previous = at;
    }
    EXPECT_TRUE(linesOf(notice).first().contains(u"诺维澜笺"_s));
    EXPECT_TRUE(notice.contains(QString(LegalCompliance::officialChannelURLString)));
}

TEST(FullNotice, LinuxBlockNamesEachShippedLibraryWithLicenceAndSource)
{
    struct Expected {
        QString name;
        QString licence;
        bool isVersioned;
        QString note;
    };
    // The rows follow the order of the notice and are matched by index. Each name is a prefix of
    // the title; the trailing space in "ICU " and the like makes a separate word follow. The Qt
    // row takes its number from the library loaded at run time, so the notice has to name that
    // same version.
    const std::vector<Expected> expected = {
        {u"Qt "_s + QString::fromLatin1(qVersion()), u"LGPL-3.0"_s, true, {}},
        {u"ICU "_s, u"Unicode License"_s, true, {}},
        {u"Pango "_s, u"LGPL-2.1"_s, true, {}},
        {u"cairo "_s, u"MPL-1.1"_s, true, {}},
        {u"zlib "_s, u"zlib License"_s, true, {}},
        {u"Noto Sans CJK SC / Noto Serif CJK SC"_s, u"SIL Open Font License 1.1"_s, false, {}},
        {u"libsamplerate"_s, u"BSD 2-Clause License"_s, false, {}},
        {u"whisper.cpp 1.9.1 · The ggml authors"_s, u"MIT License"_s, true, u"静态编译在程序之内（随程序分发）"_s},
        {u"Whisper 语音识别模型"_s, u"MIT License"_s, false, u"~/.local/share/Norvelia/WhisperModels"_s},
    };
    // Wants one word and then a number with a dot: "whisper.cpp 1.9.1" passes, a title without a
    // number does not.
    static const QRegularExpression versioned(u"^\\S+ \\d+\\.\\d+"_s);

    const std::vector<ComponentEntry> entries = componentEntries(LegalCompliance::fullNotice());
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ComponentEntry& entry = entries[i];
        SCOPED_TRACE(entry.title.toStdString());
        EXPECT_TRUE(entry.title.startsWith(expected[i].name));
        EXPECT_TRUE(entry.title.contains(u" · "_s));
        if (expected[i].isVersioned) {
            EXPECT_TRUE(versioned.match(entry.title).hasMatch());
        }
        EXPECT_TRUE(entry.licence.contains(expected[i].licence)) << entry.licence.toStdString();
        const QUrl source(entry.source, QUrl::StrictMode);
        // An entry without a source line fails here too, because an empty QUrl is not valid.
        EXPECT_TRUE(source.isValid());
        EXPECT_EQ(source.scheme(), u"https"_s);
        // contains() is true for an empty expected note whatever the entry says, so this
        // comparison is what catches an unexpected note.
        EXPECT_EQ(entry.note.isEmpty(), expected[i].note.isEmpty());
        EXPECT_TRUE(entry.note.contains(expected[i].note)) << entry.note.toStdString();
    }
}

// The program runs on Linux alone, so its texts name no other platform's systems, services or shop.
TEST(BuiltInTexts, NameNoOtherPlatform)
{
    // The word boundaries keep "mac" from matching inside "macro". The other names have none and
    // case is ignored, so a new text with "BIOS" in it would match iOS.
    static const QRegularExpression otherPlatform(
        u"iCloud|iOS|iPadOS|\\bmac(?:OS)?\\b|Macintosh|App Store|Application Support|UIKit|AppKit"_s,
        QRegularExpression::CaseInsensitiveOption);
    ASSERT_TRUE(otherPlatform.isValid());
    const std::pair<const char*, QString> texts[] = {
        {"UsageGuide", BuiltInScriptTemplates::usageGuide()},
        {"EchoExcerpt", BuiltInScriptTemplates::echoExcerpt()},
        {"FullNotice", LegalCompliance::fullNotice()},
    };
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        // Without a match captured() is empty; with one, the failure message shows the word that
        // was found.
        EXPECT_EQ(otherPlatform.match(text).captured(), QString());
    }
}

TEST(NoticeVersion, ShowsTheVersionAndBuildOfTheBuild)
{
    // The version must stay on the second line of the notice; text inserted above it breaks this
    // test.
    const QString versionLine = linesOf(LegalCompliance::fullNotice())[1];
    EXPECT_EQ(versionLine, u"版本 "_s + ApplicationInfo::version() + u"（Build "_s + ApplicationInfo::build() + u"）"_s);
    // Exactly three numbers, as in 1.2.3; a suffix such as "-beta" fails.
    EXPECT_TRUE(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+$"_s).match(ApplicationInfo::version()).hasMatch());
    EXPECT_FALSE(ApplicationInfo::build().isEmpty());
}

}
