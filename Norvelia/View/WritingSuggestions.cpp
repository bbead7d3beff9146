/*
 * Turns the text before the caret into a completion offer, and an accepted option into a text
 * edit. computeSuggestions cuts out the caret's line up to the caret. computeLineSuggestions then
 * finds the trigger, checks and normalizes the query, and filters names or snippets through
 * candidateMatches. The resulting WritingSuggestions holds all that candidateEdit needs later, so
 * no state is kept between calls. Its range counts in the whole text, so it fits only the text it
 * was computed from.
 */
#include "Norvelia/View/WritingSuggestions.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

constexpr qsizetype mostOptions = 10;

QString withoutWhiteSpace(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (QChar character : text) {
        if (!character.isSpace())
            result.append(character);
    }
    return result;
}

// Letters, white space, brackets of both widths, slash and hyphen keep a query alive; anything
// else ends the offer. Digits are not letters, so "@ab3" offers nothing.
bool isQueryCharacter(char32_t character)
{
    static const QString allowed = u"（）()/-"_s;
    return QChar::isLetter(character) || QChar::isSpace(character) || allowed.contains(QString::fromUcs4(&character, 1));
}

}

const QList<WritingSuggestions::Option>& builtInWritingSnippets()
{
    static const QList<WritingSuggestions::Option> snippets = {
        {u"动作"_s, u"动作描写"_s, u"+ 动作描写。"_s, u"动作描写"_s},
        {u"台词"_s, u"人物说的话"_s, u"# 台词。"_s, u"台词"_s},
        {u"指示"_s, u"语气或动作提示"_s, u"¥ （轻声）"_s, u"轻声"_s},
        {u"转场"_s, u"场景之间的过渡"_s, u"【转场】"_s, u"转场"_s},
        {u"字幕"_s, u"画面上的文字"_s, u"% 字幕内容"_s, u"字幕内容"_s},
        {u"分页"_s, u"正式稿分页"_s, u"@分页"_s, QString()},
        {u"备注"_s, u"仅作者可见"_s, u"// 备注"_s, u"备注"_s},
    };
    return snippets;
}

std::optional<WritingSuggestions> computeSuggestions(const QString& text, TextRange selection,
                                                     const QStringList& knownCharacters)
{
    // Checking the bounds first keeps the backward walk below inside the text. A location equal to
    // the text's size is valid: the caret at the very end.
    if (selection.length != 0 || selection.location < 0 || selection.location > text.size())
        return std::nullopt;
    const qsizetype caret = selection.location;
    qsizetype lineStart = caret;
    while (lineStart > 0 && text[lineStart - 1] != u'\n' && text[lineStart - 1] != u'\r')
        --lineStart;
    return computeLineSuggestions(QStringView(text).sliced(lineStart, caret - lineStart), lineStart, knownCharacters);
}

std::optional<WritingSuggestions> computeLineSuggestions(QStringView prefix, qsizetype lineStart,
                                                         const QStringList& knownCharacters)
{
    // Backwards one character (grapheme) at a time to the nearest trigger.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, prefix);
    graphemes.toEnd();
    qsizetype trigger = -1;
    for (qsizetype end = prefix.size(); end > 0;) {
        // Comparing whole graphemes means that a trigger sign carrying a combining mark does not
        // count as a trigger.
        const qsizetype start = graphemes.toPreviousBoundary();
        if (start < 0)
            break;
        const QStringView character = prefix.mid(start, end - start);
        if (character == u"@" || character == u"·") {
            trigger = start;
            break;
        }
        end = start;
    }
    if (trigger < 0)
        return std::nullopt;
    // A trigger inside a word, as in "a@b", offers nothing. The search does not go on to an
    // earlier trigger, so "@x a@b" has no offer either.
    if (trigger > 0 && !prefix[trigger - 1].isSpace())
        return std::nullopt;

    const QStringView rawQuery = prefix.sliced(trigger + 1);
    for (char32_t character : rawQuery.toUcs4()) {
        if (!isQueryCharacter(character))
            return std::nullopt;
    }
    const QString query = withoutWhiteSpace(rawQuery).toLower();

    const bool isNameTrigger = prefix[trigger] == u'@';
    QList<WritingSuggestions::Option> candidates;
    if (isNameTrigger) {
        for (const QString& name : knownCharacters)
            candidates.append({name, u"人物"_s, u"@"_s + name, QString()});
    } else {
        candidates = builtInWritingSnippets();
    }
    WritingSuggestions suggestions;
    // The const view keeps the loop from detaching, and so copying, the list shared with the
    // built-in snippets.
    for (const WritingSuggestions::Option& option : std::as_const(candidates)) {
        if (suggestions.options.size() == mostOptions)
            break;
        if (candidateMatches(option, query, isNameTrigger))
            suggestions.options.append(option);
    }
    if (suggestions.options.isEmpty())
        return std::nullopt;
    // With lineStart 100 and the prefix "x @ab", the trigger is at 2, the range is {102, 3} and
    // the offer is inline.
    suggestions.range = TextRange{lineStart + trigger, prefix.size() - trigger};
    suggestions.isInline = !prefix.left(trigger).trimmed().isEmpty();
    return suggestions;
}

bool candidateMatches(const WritingSuggestions::Option& option, const QString& query, bool excludesExactMatch)
{
    if (query.isEmpty())
        return true;
    // The label loses its white space because the query has: "@li wei" becomes "liwei" and still
    // finds "Li Wei", though as an exact match that name is then left out.
    const QString key = withoutWhiteSpace(option.label).toLower();
    if (excludesExactMatch && key == query)
        return false;
    return (key + option.hint + option.insertion).toLower().contains(query);
}

std::optional<TextEdit> candidateEdit(qsizetype index, const WritingSuggestions& suggestions)
{
    if (index < 0 || index >= suggestions.options.size())
        return std::nullopt;
    const WritingSuggestions::Option& option = suggestions.options[index];
    const QString text = suggestions.isInline ? option.label : option.insertion;
    const qsizetype location = suggestions.range.location;
    // By default the caret lands after the inserted text. For "¥ （轻声）" put in at 100, the
    // placeholder is found at offset 3, so {103, 2} is selected instead.
    TextRange selection{location + text.size(), 0};
    if (!suggestions.isInline && !option.placeholder.isEmpty()) {
        const qsizetype offset = text.indexOf(option.placeholder);
        if (offset >= 0)
            selection = TextRange{location + offset, option.placeholder.size()};
    }
    return TextEdit{suggestions.range, text, selection};
}

}
