/*
 * Rewrites one spoken phrase as a line of script markup. Preset names are corrected first, then
 * the slot's kind picks the path: a heading is parsed into interior, place and time, while the
 * other kinds keep the spoken wording behind their own marker. Transitions are tried before
 * headings, and headings before plain action. The word tables drive the parsing and are searched
 * from the top, so the order of their rows is part of the behaviour.
 */
#include "Kestrine/Voice/VoiceTranscriptFormatter.h"

#include "Kestrine/Screenplay/LineClassifier.h"
#include "Kestrine/Screenplay/ScriptText.h"
#include "Kestrine/Voice/VoiceLexicon.h"
#include "Kestrine/Voice/VoiceText.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace Kestrine::VoiceTranscriptFormatter {

namespace {

// A spoken word and what the heading writes for it.
struct SpokenWord {
    QStringView spoken;
    QStringView written;
};

constexpr std::array<QStringView, 5> transitionWords = {u"切至", u"淡入", u"淡出", u"叠化", u"黑场"};
constexpr QStringView transitionEndMarks = u"。.,，、；;";
// ASCII "." stays at the end of a heading: it may belong to the place's name.
constexpr QStringView headingEndMarks = u"。，,、；;";

// Searched in order, so a longer prefix comes before the shorter one it begins with.
constexpr std::array<SpokenWord, 13> interiorPrefixes = {{
    {u"内/外景", u"内/外"},
    {u"内/外", u"内/外"},
    {u"内外景", u"内/外"},
    {u"室内外", u"内/外"},
    {u"内外", u"内/外"},
    {u"内斜杠外", u"内/外"},
    {u"内或外", u"内/外"},
    {u"内景", u"内"},
    {u"室内", u"内"},
    {u"内", u"内"},
    {u"外景", u"外"},
    {u"室外", u"外"},
    {u"外", u"外"},
}};
// The slash is a separator here but not before a time, so "内/客厅" loses its slash while one at the
// end of a place name stays.
constexpr QStringView separatorsAfterInterior = u" \t\u3000，,、：:-—/";
constexpr QStringView separatorsBeforeTime = u" \t\u3000，,、：:-—";

// The first match that leaves a place wins, so a longer word must stand above the shorter one it
// ends with. "街道深夜" meets "深夜" before "夜"; the other way round it would give the place "街道深" and
// the time "夜".
constexpr std::array<SpokenWord, 23> timeSuffixes = {{
    {u"日转夜", u"日转夜"},
    {u"夜转日", u"夜转日"},
    {u"白天", u"日"},
    {u"日间", u"日"},
    {u"日景", u"日"},
    {u"晚上", u"夜"},
    {u"夜晚", u"夜"},
    {u"夜间", u"夜"},
    {u"夜景", u"夜"},
    {u"黑夜", u"夜"},
    {u"清晨", u"晨"},
    {u"早晨", u"晨"},
    {u"早上", u"晨"},
    {u"黄昏", u"黄昏"},
    {u"傍晚", u"黄昏"},
    {u"深夜", u"深夜"},
    {u"凌晨", u"凌晨"},
    {u"黎明", u"黎明"},
    {u"午后", u"午后"},
    {u"日", u"日"},
    {u"夜", u"夜"},
    {u"晨", u"晨"},
    {u"昏", u"昏"},
}};

// A place that begins with one of these is outdoors.
constexpr std::array<QStringView, 27> outdoorWords = {
    u"街道", u"马路", u"大街", u"公路", u"广场", u"海边", u"海滩", u"码头", u"山顶", u"山坡", u"树林", u"森林",
    u"操场", u"公园", u"天台", u"院子", u"荒野", u"桥上", u"巷子", u"胡同", u"路口", u"楼下", u"门口", u"河边",
    u"湖边", u"草原", u"沙漠",
};

// The lead-in words are listed here too, since the phrase is tested before its lead-in is dropped.
constexpr std::array<QStringView, 8> headingStartWords = {
    u"内景", u"外景", u"内外景", u"室内", u"室外", u"室内外", u"场景", u"场次",
};

constexpr std::array<QStringView, 2> leadInWords = {u"场景", u"场次"};
constexpr QStringView leadInMarks = u":：，,。";

template <std::size_t count>
bool opensWithAnyOf(QStringView text, const std::array<QStringView, count>& words)
{
    return std::any_of(words.begin(), words.end(),
        [&](QStringView word) { return Screenplay::hasCharacterPrefix(text, word); });
}

// Strips the separators at both ends and leaves those inside alone. The result is a view into the
// same text, so it lives no longer than that text does.
QStringView trimmedOf(QStringView text, QStringView separators)
{
    while (!text.isEmpty() && separators.contains(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && separators.contains(text.back()))
        text.chop(1);
    return text;
}

// The text without a spoken "场景" or "场次" at its start and the white space and punctuation after it.
QStringView withoutLeadIn(QStringView text)
{
    const auto word = std::find_if(leadInWords.begin(), leadInWords.end(),
        [&](QStringView leadIn) { return Screenplay::hasCharacterPrefix(text, leadIn); });
    if (word == leadInWords.end())
        return text;
    text = text.sliced(word->size());
    while (!text.isEmpty() && (Screenplay::isWhiteSpace(text.front().unicode()) || leadInMarks.contains(text.front())))
        text = text.sliced(1);
    return text;
}

// An empty phrase gives an empty body and so leaves "! ", the bare opener of a heading.
QString heading(QStringView phrase)
{
    return u"! "_s + sceneHeadingFromSpeech(phrase);
}

}

QString format(QStringView spoken, const VoiceSlot& slot, bool continuingSameCharacter, QStringView newline,
    const QStringList& presetCharacters, bool isFinal)
{
    // Names are corrected before anything else, so the transition and heading tests and the
    // punctuation all see the corrected phrase.
    const QString phrase = VoiceLexicon::normalizePresetCharacters(spoken.trimmed(), presetCharacters);
    // Called by the branches that write running text; headings and parentheticals go without added
    // punctuation.
    const auto punctuated = [&] { return VoiceLexicon::punctuateChinese(phrase, isFinal); };
    switch (slot.kind()) {
    case VoiceSlotKind::scene:
        return heading(phrase);
    case VoiceSlotKind::sceneOrAction:
        // Order matters: a phrase such as "切至内景" is a transition, and the heading test is not
        // reached for it.
        if (std::optional<QString> transition = transitionFromSpeech(phrase))
            return *transition;
        if (looksLikeSceneHeading(phrase))
            return heading(phrase);
        return u"+ "_s + punctuated();
    case VoiceSlotKind::action:
        return transitionFromSpeech(phrase).value_or(u"+ "_s + punctuated());
    case VoiceSlotKind::character: {
        const QString dialogue = u"# "_s + punctuated();
        if (continuingSameCharacter)
            return dialogue;
        // A slot without a name still needs a cue above the dialogue, so a general word for a
        // character stands in.
        const QString name = slot.characterName().isEmpty() ? u"人物"_s : slot.characterName();
        return u'@' + name + newline.toString() + dialogue;
    }
    case VoiceSlotKind::paren:
        // An open parenthesis alone for the author to go on speaking into.
        if (phrase.isEmpty())
            return u"¥ （"_s;
        return u"¥ "_s + Screenplay::wrapParenthetical(phrase);
    case VoiceSlotKind::note:
        return u"// "_s + punctuated();
    }
    // Each of the six kinds returns from its own case. A new kind needs a case here as well, since
    // reaching this point is undefined behaviour.
    Q_UNREACHABLE();
    return QString();
}

QString leadingSeparator(QStringView text, qsizetype location, QStringView newline)
{
    // A location past the end counts as the end. Zero or less means the start of the text, where
    // no unit precedes the insertion and reading one would go out of range.
    const qsizetype end = std::min(text.size(), location);
    if (end <= 0 || text[end - 1] == u'\n' || text[end - 1] == u'\r')
        return QString();
    return newline.toString();
}

std::optional<QString> transitionFromSpeech(QStringView text)
{
    if (!opensWithAnyOf(text, transitionWords))
        return std::nullopt;
    // Marks and white space are taken off in one loop, so any mixture at the end goes: "切至客厅。 "
    // becomes "【切至客厅】".
    while (!text.isEmpty() && (transitionEndMarks.contains(text.back()) || text.back().isSpace()))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;
    return u'【' + text.toString() + u'】';
}

// Works from the outside in: lead-in and end marks first, then the interior from the front, the
// time from the back, and what remains is the place. "场景：外景街道夜晚。" becomes "外景街道夜晚", then "外" with
// the rest "街道夜晚", then the place "街道" with the time "夜", and is written "外 街道 - 夜".
QString sceneHeadingFromSpeech(QStringView text)
{
    QStringView spoken = withoutLeadIn(text).trimmed();
    while (VoiceText::endsWithMarkOf(spoken, headingEndMarks))
        spoken.chop(1);
    if (spoken.isEmpty())
        return QString();

    // These views point into the spoken text or at the tables' literals, so nothing is copied
    // until the result is put together.
    QStringView interior;
    QStringView rest = spoken;
    const auto prefix = std::find_if(interiorPrefixes.begin(), interiorPrefixes.end(),
        [&](const SpokenWord& word) { return Screenplay::hasCharacterPrefix(spoken, word.spoken); });
    if (prefix != interiorPrefixes.end()) {
        interior = prefix->written;
        rest = trimmedOf(spoken.sliced(prefix->spoken.size()), separatorsAfterInterior);
    }

    QStringView place = rest;
    QStringView time;
    for (const SpokenWord& suffix : timeSuffixes) {
        if (!Screenplay::hasCharacterSuffix(rest, suffix.spoken))
            continue;
        const QStringView before = trimmedOf(rest.chopped(suffix.spoken.size()), separatorsBeforeTime);
        // A match that leaves no place is refused and the search goes on. "内景夜" therefore keeps
        // "夜" as its place and reads "内 夜", without a time.
        if (!before.isEmpty()) {
            place = before;
            time = suffix.written;
            break;
        }
    }
    // With no interior spoken, the start of the place decides: "公园白天" gives "外 公园 - 日", while "客厅"
    // gives "内 客厅".
    if (interior.isEmpty())
        interior = opensWithAnyOf(place, outdoorWords) ? u"外" : u"内";

    QString result = interior.toString();
    if (!place.isEmpty())
        result += u' ' + place.toString();
    if (!time.isEmpty())
        result += u" - "_s + time.toString();
    return result;
}

// Decides for the slot that writes either a heading or an action; a slot of the scene kind makes a
// heading of whatever was said without asking.
bool looksLikeSceneHeading(QStringView text)
{
    return !text.isEmpty() && (Screenplay::hasInteriorExteriorToken(text) || opensWithAnyOf(text, headingStartWords));
}

}
