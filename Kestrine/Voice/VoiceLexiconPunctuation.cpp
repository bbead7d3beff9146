#include "Kestrine/Voice/VoiceLexicon.h"

#include "Kestrine/Screenplay/ScriptText.h"
#include "Kestrine/Voice/VoiceText.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace Kestrine::VoiceLexicon {

namespace {

// Marks after which a recognizer's text needs no further pause mark.
constexpr QStringView pauseMarks = u"，。！？；：,.!?;:";
// Marks whose presence shows that a phrase is punctuated already.
constexpr QStringView existingMarks = u"，。！？；：";
// Marks that may end a sentence as they are.
constexpr QStringView closingMarks = u"。？！…—”’】）";
constexpr QStringView closingMarksWithAscii = u"。？！…—”’】）,.!?;:";
// Marks that a sentence mark replaces at the end.
constexpr QStringView softMarks = u"，、；：";
constexpr QStringView sentenceSeparators = u"。？！；\n";

constexpr std::array<QStringView, 15> questionEndings = {
    u"吗", u"呢", u"么", u"啥", u"嘛", u"哪儿", u"哪里", u"好不好", u"行不行", u"对不对", u"是不是", u"有没有",
    u"能不能", u"会不会", u"干嘛",
};
constexpr std::array<QStringView, 11> questionWords = {
    u"为什么", u"怎么", u"多少", u"几点", u"谁", u"哪个", u"哪位", u"难道", u"是不是", u"有没有", u"能不能",
};
constexpr std::array<QStringView, 7> exclamationWords = {
    u"救命", u"天哪", u"快跑", u"别动", u"住手", u"滚开", u"小心",
};
// Conjunctions before which a long phrase without marks gets a comma, in order of preference.
constexpr std::array<QStringView, 10> conjunctions = {
    u"但是", u"不过", u"可是", u"然后", u"所以", u"因为", u"而且", u"结果", u"其实", u"突然",
};

// The shortest phrase that gets a comma before a conjunction, and how far into it the conjunction must be.
constexpr qsizetype shortestCommaPhrase = 14;
constexpr qsizetype earliestConjunction = 5;

// Pauses between recognized segments, in seconds: a sentence ends at a long one, a clause at a shorter
// one once enough has been said since the last mark.
constexpr double sentencePause = 0.65;
constexpr double clausePause = 0.3;
constexpr qsizetype shortestClause = 4;

// Markup lines that take no sentence mark: scene headings, character cues, parentheticals, transitions,
// and lines opening with "---" or "## ".
constexpr std::array<QStringView, 9> unpunctuatedLinePrefixes = {
    u"!", u"！", u"@", u"¥", u"￥", u"【", u"[", u"---", u"## ",
};
// Markers of dialogue, action and note lines, longest first within each marker.
constexpr std::array<QStringView, 6> punctuatedLinePrefixes = {u"# ", u"+ ", u"// ", u"#", u"+", u"＋"};

template <std::size_t count>
bool containsAnyOf(QStringView text, const std::array<QStringView, count>& words)
{
    return std::any_of(words.begin(), words.end(), [&](QStringView word) { return text.contains(word); });
}

bool containsAnyMarkOf(QStringView text, QStringView marks)
{
    return std::any_of(marks.begin(), marks.end(), [&](QChar mark) { return text.contains(mark); });
}

QStringView trimmedOfSpacesAndTabs(QStringView text)
{
    const auto isSpaceOrTab = [](QChar unit) { return unit == u' ' || unit == u'\t'; };
    while (!text.isEmpty() && isSpaceOrTab(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isSpaceOrTab(text.back()))
        text.chop(1);
    return text;
}

// Puts a comma before the first conjunction, in list order, that stands far enough into the phrase.
void insertConjunctionComma(QString& phrase)
{
    for (QStringView conjunction : conjunctions) {
        const qsizetype found = phrase.indexOf(conjunction);
        if (found >= 0 && VoiceText::characterCount(QStringView(phrase).first(found)) >= earliestConjunction) {
            phrase.insert(found, u'，');
            return;
        }
    }
}

QString sentenceMarkAfter(QStringView text)
{
    return sentenceEndMark(lastSentence(text));
}

}

QString lastSentence(QStringView text)
{
    qsizetype end = text.size();
    for (qsizetype position = text.size() - 1; position >= 0; --position) {
        if (!sentenceSeparators.contains(text[position]))
            continue;
        if (position + 1 < end)
            return text.sliced(position + 1, end - position - 1).toString();
        end = position;
    }
    return end > 0 ? text.first(end).toString() : text.toString();
}

QString sentenceEndMark(QStringView sentence)
{
    const QStringView trimmedSentence = sentence.trimmed();
    if (trimmedSentence.isEmpty())
        return u"。"_s;
    const bool hasQuestionEnding = std::any_of(questionEndings.begin(), questionEndings.end(),
        [&](QStringView ending) { return Screenplay::hasCharacterSuffix(trimmedSentence, ending); });
    if (hasQuestionEnding || containsAnyOf(trimmedSentence, questionWords))
        return u"？"_s;
    if (containsAnyOf(trimmedSentence, exclamationWords))
        return u"！"_s;
    return u"。"_s;
}

QString punctuateChinese(QStringView text, bool finalize)
{
    QString phrase = text.trimmed().toString();
    if (!VoiceText::containsIdeograph(phrase))
        return phrase;
    phrase.replace(u'?', u'？').replace(u'!', u'！').replace(u',', u'，').replace(u';', u'；');
    if (!containsAnyMarkOf(phrase, existingMarks) && VoiceText::characterCount(phrase) >= shortestCommaPhrase)
        insertConjunctionComma(phrase);
    if (!finalize || VoiceText::endsWithMarkOf(phrase, closingMarks))
        return phrase;
    if (VoiceText::endsWithMarkOf(phrase, softMarks))
        phrase.chop(1);
    return phrase + sentenceMarkAfter(phrase);
}

QString reconstructWithPauses(const QList<RecognizedSegment>& segments, QStringView fallbackFormatted,
    bool finalize)
{
    const QStringView fallback = fallbackFormatted.trimmed();
    if (containsAnyMarkOf(fallback, pauseMarks) || segments.size() < 2)
        return punctuateChinese(fallback, finalize);

    QString joined;
    qsizetype charactersSinceMark = 0;
    for (qsizetype index = 0; index < segments.size(); ++index) {
        const QStringView segmentText = QStringView(segments[index].text).trimmed();
        if (segmentText.isEmpty())
            continue;
        if (index > 0) {
            const RecognizedSegment& previous = segments[index - 1];
            const double pause = segments[index].timestamp - (previous.timestamp + previous.duration);
            const bool isOpenEnded = !joined.isEmpty() && !VoiceText::endsWithMarkOf(joined, pauseMarks);
            if (pause >= sentencePause && isOpenEnded) {
                joined += sentenceMarkAfter(joined);
                charactersSinceMark = 0;
            } else if (pause >= clausePause && charactersSinceMark >= shortestClause && isOpenEnded) {
                joined += u'，';
                charactersSinceMark = 0;
            }
        }
        joined += segmentText;
        charactersSinceMark += VoiceText::characterCount(segmentText);
    }
    return punctuateChinese(joined, finalize);
}

std::optional<PunctuationInsertion> trailingPunctuationInsertion(QStringView text, qsizetype beforeUtf16)
{
    const auto isBlank = [](QChar unit) {
        return unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u' ' || unit == QChar(0x3000);
    };
    qsizetype end = std::min(text.size(), beforeUtf16);
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    if (end <= 0)
        return std::nullopt;

    const qsizetype lineStart = Screenplay::lineBounds(text, end - 1).full.location;
    const QStringView line = trimmedOfSpacesAndTabs(text.sliced(lineStart, end - lineStart));
    const auto opensLine = [&](QStringView prefix) { return Screenplay::hasCharacterPrefix(line, prefix); };
    if (line.isEmpty() || std::any_of(unpunctuatedLinePrefixes.begin(), unpunctuatedLinePrefixes.end(), opensLine))
        return std::nullopt;

    QStringView body = line;
    const auto marker = std::find_if(punctuatedLinePrefixes.begin(), punctuatedLinePrefixes.end(), opensLine);
    if (marker != punctuatedLinePrefixes.end())
        body = trimmedOfSpacesAndTabs(body.sliced(marker->size()));
    if (!VoiceText::containsIdeograph(body) || VoiceText::endsWithMarkOf(body, closingMarksWithAscii)
        || VoiceText::endsWithMarkOf(body, softMarks))
        return std::nullopt;
    return PunctuationInsertion{end, sentenceMarkAfter(body)};
}

}
