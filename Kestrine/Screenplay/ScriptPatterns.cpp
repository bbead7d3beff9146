#include "Screenplay/ScriptPatterns.h"

namespace Screenplay::Patterns {

namespace {

QRegularExpression compiled(const QString& pattern, QRegularExpression::PatternOptions options = {})
{
    QRegularExpression expression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

}

const QRegularExpression& episodeHeading()
{
    static const QRegularExpression expression = compiled(
        QStringLiteral(u"^(EP\\s*(?:[0-9]{1,3}[A-Za-z]?|[一二三四五六七八九十百千〇零两]{1,8}))"
                       u"(?:\\s*[.．、:：\\-—_]\\s*|\\s+)?(.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    return expression;
}

const QRegularExpression& roleKeyword()
{
    static const QRegularExpression expression =
        compiled(QStringLiteral(u"^([A-Za-z]+|[\\x{4e00}-\\x{9fff}]+)\\s*[:：]?\\s*(.*)$"));
    return expression;
}

const QRegularExpression& parentheticalGroup()
{
    static const QRegularExpression expression = compiled(QStringLiteral(u"[（(].*?[）)]"));
    return expression;
}

const QRegularExpression& mention()
{
    static const QRegularExpression expression = compiled(
        QStringLiteral(u"(?<![A-Za-z0-9._%+])@([A-Za-z0-9\\-—·\\s\\x{4e00}-\\x{9fff}]{1,32})"));
    return expression;
}

const QRegularExpression& boldSpan()
{
    static const QRegularExpression expression =
        compiled(QStringLiteral(u"(?<!\\*)\\*\\*(?!\\*)((?:[^*\\r\\n]|\\*(?!\\*))+?)(?<!\\*)\\*\\*(?!\\*)"));
    return expression;
}

}
