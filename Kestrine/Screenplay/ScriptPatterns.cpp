#include "Kestrine/Screenplay/ScriptPatterns.h"

#include <initializer_list>

namespace Kestrine::Screenplay::Patterns {

namespace {

// The patterns are written for ICU. Three of its constructs mean something else in PCRE2, so they are
// spelled out: ICU's "\s" is the White_Space property (PCRE2's also takes U+180E); ICU's "." stops at
// every line terminator, U+000B and U+000C included (PCRE2's only at LF); ICU's "$" matches at the end
// or before one line terminator there (a CR LF pair taken whole, never split).
constexpr QStringView whiteSpaceMembers =
    u"\\t-\\r\\x{20}\\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}";
constexpr QStringView anyButLineTerminator = u"[^\\n\\x{0b}\\f\\r\\x{85}\\x{2028}\\x{2029}]";
constexpr QStringView endOfText =
    u"(?:\\z|(?=\\r\\n\\z)|(?<!\\r)(?=\\n\\z)|(?=[\\x{0b}\\f\\r\\x{85}\\x{2028}\\x{2029}]\\z))";

QString whiteSpace()
{
    return u'[' + whiteSpaceMembers.toString() + u']';
}

QRegularExpression compiled(std::initializer_list<QStringView> parts,
                            QRegularExpression::PatternOptions options = {})
{
    QString pattern;
    for (QStringView part : parts)
        pattern.append(part);
    QRegularExpression expression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}


}

const QRegularExpression& episodeHeading()
{
    static const QString space = whiteSpace();
    static const QRegularExpression expression = compiled(
        {u"^(EP", space, u"*(?:[0-9]{1,3}[A-Za-z]?|[一二三四五六七八九十百千〇零两]{1,8}))", u"(?:", space,
         u"*[.．、:：\\-—_]", space, u"*|", space, u"+)?(", anyButLineTerminator, u"*)", endOfText},
        QRegularExpression::CaseInsensitiveOption);
    return expression;
}

const QRegularExpression& roleKeyword()
{
    static const QString space = whiteSpace();
    static const QRegularExpression expression =
        compiled({u"^([A-Za-z]+|[\\x{4e00}-\\x{9fff}]+)", space, u"*[:：]?", space, u"*(",
                  anyButLineTerminator, u"*)", endOfText});
    return expression;
}

const QRegularExpression& parentheticalGroup()
{
    static const QRegularExpression expression = compiled({u"[（(]", anyButLineTerminator, u"*?[）)]"});
    return expression;
}

const QRegularExpression& mention()
{
    static const QRegularExpression expression = compiled(
        {u"(?<![A-Za-z0-9._%+])@([A-Za-z0-9\\-—·", whiteSpaceMembers, u"\\x{4e00}-\\x{9fff}]{1,32})"});
    return expression;
}

const QRegularExpression& boldSpan()
{
    static const QRegularExpression expression =
        compiled({u"(?<!\\*)\\*\\*(?!\\*)((?:[^*\\r\\n]|\\*(?!\\*))+?)(?<!\\*)\\*\\*(?!\\*)"});
    return expression;
}

const QRegularExpression& boldRun()
{
    static const QRegularExpression expression = compiled({u"\\*\\*([^*]+)\\*\\*"});
    return expression;
}

}
