/*
 * Decides which screenplay role a line has and what its content is. parseMarkedLine looks at the
 * first character and hands episode headings, transitions and "@" lines to their own parsers,
 * giving none for a line without a valid marker. implicitRole judges a line by its context and
 * opening parenthesis instead. roleForKeyword looks up the word after "@", and mentionedCharacters
 * and cueName take character names out of content.
 */
#include "Kestrine/Screenplay/LineClassifier.h"

#include "Kestrine/Foundation/PatternMatching.h"
#include "Kestrine/Screenplay/ScriptPatterns.h"
#include "Kestrine/Screenplay/ScriptText.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace Kestrine::Screenplay {

namespace {

// Keys are lower case because roleForKeyword lowers the word before the lookup. A new keyword also
// needs its first character in keywordInitials, in both cases for a letter, and must fit
// longestKeyword, or it is never found.
const QHash<QString, LineRole>& roleKeywords()
{
    static const QHash<QString, LineRole> keywords = {
        {u"场景"_s, LineRole::scene},
        {u"场"_s, LineRole::scene},
        {u"scene"_s, LineRole::scene},
        {u"镜头"_s, LineRole::scene},
        {u"shot"_s, LineRole::scene},
        {u"动作"_s, LineRole::action},
        {u"action"_s, LineRole::action},
        {u"角色"_s, LineRole::character},
        {u"character"_s, LineRole::character},
        {u"台词"_s, LineRole::dialogue},
        {u"dialogue"_s, LineRole::dialogue},
        {u"指示"_s, LineRole::paren},
        {u"台词描述"_s, LineRole::paren},
        {u"parenthetical"_s, LineRole::paren},
        {u"转场"_s, LineRole::transition},
        {u"transition"_s, LineRole::transition},
        {u"字幕"_s, LineRole::subtitle},
        {u"subtitle"_s, LineRole::subtitle},
        {u"单集"_s, LineRole::episode},
        {u"episode"_s, LineRole::episode},
        {u"ep"_s, LineRole::episode},
        {u"分页"_s, LineRole::pagebreak},
        {u"pagebreak"_s, LineRole::pagebreak},
        {u"备注"_s, LineRole::note},
        {u"note"_s, LineRole::note},
    };
    return keywords;
}

constexpr bool isAsciiLetter(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

constexpr bool isIdeograph(char16_t unit)
{
    return unit >= 0x4E00 && unit <= 0x9FFF;
}

// The leading run of ASCII startsWithLetters or of CJK ideographs: the word the role-keyword pattern captures.
QStringView leadingWord(QStringView text)
{
    if (text.isEmpty())
        return {};
    // The first character picks the kind of word, and the run stops where the kind changes:
    // "scene内" gives "scene". A start that is neither letter nor ideograph gives an empty word.
    const bool startsWithLetters = isAsciiLetter(text[0].unicode());
    qsizetype end = 0;
    while (end < text.size()
           && (startsWithLetters ? isAsciiLetter(text[end].unicode()) : isIdeograph(text[end].unicode())))
        ++end;
    return text.first(end);
}

QString restOrPlaceholder(QStringView rest, const char16_t* placeholder)
{
    return rest.isEmpty() ? QString::fromUtf16(placeholder) : rest.toString();
}

std::optional<MarkedLine> parseEpisodeHeading(QStringView line)
{
    const QRegularExpressionMatch match = PatternMatching::match(Patterns::episodeHeading(), line);
    if (!match.hasMatch())
        return std::nullopt;
    QString code;
    for (QChar unit : PatternMatching::captured(line, match, 1)) {
        if (!isWhiteSpace(unit.unicode()))
            code.append(unit);
    }
    // With the spaces gone and letters raised, a captured "ep 01" becomes "EP01"; the title, if
    // there is one, follows after a single space.
    code = code.toUpper();
    const QStringView title = trimmed(PatternMatching::captured(line, match, 2));
    if (title.isEmpty())
        return MarkedLine{LineRole::episode, code};
    return MarkedLine{LineRole::episode, code + u' ' + title.toString()};
}

std::optional<MarkedLine> parseTransition(QStringView line, char16_t closing)
{
    // The caller has already matched the opening bracket. A length under 3 means there is nothing
    // between the brackets.
    if (!hasCharacterSuffix(line, QStringView(&closing, 1)) || line.size() < 3)
        return std::nullopt;
    const QStringView inner = line.sliced(1, line.size() - 2);
    // A closing bracket inside means the line holds more than one bracketed stretch, as in "[a] b
    // [c]", so it is no transition. An accepted line keeps its brackets in the content.
    if (inner.contains(QChar(closing)))
        return std::nullopt;
    return MarkedLine{LineRole::transition, line.toString()};
}

MarkedLine parseAtLine(QStringView line)
{
    const QStringView rest = trimmed(line.sliced(1));
    // The pattern's first group is always the whole leading word, so only a keyword needs the pattern.
    if (roleForKeyword(leadingWord(rest))) {
        const QRegularExpressionMatch match = PatternMatching::match(Patterns::roleKeyword(), rest);
        if (match.hasMatch()) {
            if (const auto role = roleForKeyword(PatternMatching::captured(rest, match, 1)))
                return MarkedLine{*role, trimmed(PatternMatching::captured(rest, match, 2)).toString()};
        }
    }
    // Anything that isn't a keyword line is a character cue with the whole rest as its name, which
    // is empty for a lone "@".
    return MarkedLine{LineRole::character, rest.toString()};
}

}

std::optional<MarkedLine> parseMarkedLine(QStringView line)
{
    // The code below treats the first UTF-16 unit as a complete marker, so a line whose first
    // character goes on past it counts as unmarked.
    if (line.isEmpty() || !isCharacterBoundary(line, 1))
        return std::nullopt;
    const QStringView rest = trimmed(line.sliced(1));
    switch (line[0].unicode()) {
    case u'E':
    case u'e':
        // Ordinary words can begin with "e" too, so the heading pattern decides, and a line it
        // doesn't match stays unmarked.
        return parseEpisodeHeading(line);
    case u'内':
    case u'外':
        if (hasInteriorExteriorToken(line))
            return MarkedLine{LineRole::scene, line.toString()};
        return std::nullopt;
    case u'/':
        if (hasCharacterPrefix(line, u"//"))
            return MarkedLine{LineRole::note, restOrPlaceholder(trimmed(line.sliced(2)), u"备注")};
        return std::nullopt;
    case u'!':
    case u'！':
        // A marker with nothing after it still gets its role, with sample text as content; the
        // other placeholders below work the same way.
        return MarkedLine{LineRole::scene, restOrPlaceholder(rest, u"内 地点 - 时间")};
    case u'+':
    case u'＋':
        return MarkedLine{LineRole::action, restOrPlaceholder(rest, u"动作描写。")};
    case u'#':
        // The longer marker must be tested first. "## Hall" is a scene, but "##Hall", without the
        // space, is dialogue with the content "#Hall".
        if (hasCharacterPrefix(line, u"## "))
            return MarkedLine{LineRole::scene, trimmed(line.sliced(3)).toString()};
        return MarkedLine{LineRole::dialogue, restOrPlaceholder(rest, u"台词。")};
    case u'¥':
    case u'￥':
        return MarkedLine{LineRole::paren, wrapParenthetical(rest)};
    case u'%':
    case u'％':
        return MarkedLine{LineRole::subtitle, restOrPlaceholder(rest, u"字幕内容")};
    case u'【':
        return parseTransition(line, u'】');
    case u'[':
        return parseTransition(line, u']');
    case u'@':
        return parseAtLine(line);
    default:
        return std::nullopt;
    }
}

LineRole implicitRole(QStringView line, bool isDialogueContext)
{
    if (line.isEmpty())
        return LineRole::blank;
    // Parentheses count only within dialogue; elsewhere a line that opens with one is action.
    if (!isDialogueContext)
        return LineRole::action;
    if (hasCharacterPrefix(line, u"（") || hasCharacterPrefix(line, u"("))
        return LineRole::paren;
    return LineRole::dialogue;
}

bool hasInteriorExteriorToken(QStringView line)
{
    qsizetype end = 0;
    while (end < line.size() && !isWhiteSpace(line[end].unicode()))
        ++end;
    // The whole first word must match, so "内 客厅" is a scene heading while "内心独白" is not.
    const QStringView token = line.first(end);
    return token == u"内" || token == u"外" || token == u"内外" || token == u"内/外";
}

QString wrapParenthetical(QStringView text)
{
    // Each side is checked separately and either width is accepted: "(轻声" gains only the closing
    // mark, and empty text becomes "（轻声）".
    QString wrapped = text.isEmpty() ? u"轻声"_s : text.toString();
    if (!hasCharacterPrefix(wrapped, u"（") && !hasCharacterPrefix(wrapped, u"("))
        wrapped.prepend(u'（');
    if (!hasCharacterSuffix(wrapped, u"）") && !hasCharacterSuffix(wrapped, u")"))
        wrapped.append(u'）');
    return wrapped;
}

std::optional<LineRole> roleForKeyword(QStringView word)
{
    // Most words after "@" are names: a keyword starts with one of few characters, so test that first.
    constexpr qsizetype longestKeyword = 13;
    constexpr QStringView keywordInitials = u"场镜动角台指转字单分备sacdptenSACDPTEN";
    // Rejects a word before it is copied, lowered and hashed. The longest key, "parenthetical",
    // has exactly 13 letters.
    if (word.isEmpty() || word.size() > longestKeyword || !keywordInitials.contains(word[0]))
        return std::nullopt;
    const auto& keywords = roleKeywords();
    const auto found = keywords.constFind(word.toString().toLower());
    if (found == keywords.cend())
        return std::nullopt;
    return *found;
}

QStringList mentionedCharacters(QStringView content)
{
    // Content without "@" skips the pattern search. Names are otherwise listed in text order, and
    // a repeated mention is listed again.
    if (!content.contains(u'@'))
        return {};
    QStringList names;
    auto matches = PatternMatching::globalMatch(Patterns::mention(), content);
    while (matches.hasNext())
        names.append(trimmed(PatternMatching::captured(content, matches.next(), 1)).toString());
    return names;
}

QString cueName(QStringView content)
{
    // Both widths of the opening parenthesis are tested, and a cue with neither needs no pattern.
    // Otherwise the result is trimmed after the replacement, which can leave spaces at the ends.
    if (!content.contains(u'(') && !content.contains(u'（'))
        return trimmed(content).toString();
    const QString name = PatternMatching::replaceMatches(Patterns::parentheticalGroup(), content, -1);
    return trimmed(name).toString();
}

}
