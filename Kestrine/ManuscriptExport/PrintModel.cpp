#include "ManuscriptExport/PrintModel.h"

#include "Screenplay/ScriptIndex.h"

#include <QSet>

#include <utility>

namespace ManuscriptExport {

namespace {

// The switch words of the "cover" key, compared with the lower-cased value.
bool isCoverSwitchOn(const QString& value)
{
    static const QSet<QString> switchWords = {
        QStringLiteral("true"), QStringLiteral("1"),  QStringLiteral("yes"),     QStringLiteral("y"),
        QStringLiteral("on"),   QStringLiteral(u"是"), QStringLiteral(u"开启"),
    };
    return switchWords.contains(value.toLower());
}

QString runningHeader(const QHash<QString, QString>& metadata, const QString& title, const QString& compactSeries)
{
    const QString header = metadata.value(QStringLiteral("header"));
    if (!header.isEmpty())
        return header;
    if (!title.isEmpty() && !compactSeries.isEmpty())
        return QStringLiteral(u"《") + compactSeries + QStringLiteral(u"》之《") + title + QStringLiteral(u"》");
    if (!title.isEmpty())
        return title;
    return compactSeries;
}

QList<PrintParagraph> coverParagraphs(const QHash<QString, QString>& metadata, const QString& title,
                                      const QString& series)
{
    const bool printsCover = metadata.contains(QStringLiteral("cover"))
        ? isCoverSwitchOn(metadata.value(QStringLiteral("cover")))
        : !title.isEmpty();
    if (!printsCover)
        return {};

    const QString subtitle = !series.isEmpty() && title != series ? title : QString();
    const std::pair<PrintStyle, QString> rows[] = {
        {PrintStyle::brand, metadata.value(QStringLiteral("brand"))},
        {PrintStyle::title, series.isEmpty() ? title : series},
        {PrintStyle::subtitleOnCover, subtitle},
        {PrintStyle::draft, metadata.value(QStringLiteral("draft"))},
        {PrintStyle::contact, metadata.value(QStringLiteral("producer"))},
        {PrintStyle::contact, metadata.value(QStringLiteral("phone"))},
        {PrintStyle::contact, metadata.value(QStringLiteral("email"))},
        {PrintStyle::contact, metadata.value(QStringLiteral("address"))},
    };
    QList<PrintParagraph> paragraphs;
    for (const auto& [style, text] : rows) {
        if (!text.isEmpty())
            paragraphs.append(PrintParagraph{style, parseBoldRuns(text), std::nullopt, false});
    }
    return paragraphs;
}

QList<PrintParagraph> bodyParagraphs(const QList<ScriptLine>& lines)
{
    QList<PrintParagraph> paragraphs;
    bool isPageBreakPending = false;
    int sceneCounter = 0;
    for (const ScriptLine& line : lines) {
        switch (line.role) {
        case LineRole::note:
        case LineRole::meta:
        case LineRole::blank:
            continue;
        case LineRole::pagebreak:
            // A break before the first printed paragraph would only leave an empty page.
            isPageBreakPending = !paragraphs.isEmpty();
            continue;
        default:
            break;
        }
        const std::optional<PrintStyle> style = printStyleFromRawValue(rawValue(line.role));
        if (!style)
            continue;
        PrintParagraph paragraph{*style, parseBoldRuns(line.content), std::nullopt, isPageBreakPending};
        if (*style == PrintStyle::scene)
            paragraph.sceneNumber = ++sceneCounter;
        else if (*style == PrintStyle::episode)
            paragraph.startsPage = isPageBreakPending || !paragraphs.isEmpty();
        paragraphs.append(std::move(paragraph));
        isPageBreakPending = false;
    }
    return paragraphs;
}

}

const QRegularExpression& boldRunPattern()
{
    static const QRegularExpression expression = [] {
        QRegularExpression compiled(QStringLiteral(R"(\*\*([^*]+)\*\*)"));
        compiled.optimize();
        return compiled;
    }();
    return expression;
}

QList<ManuscriptRun> parseBoldRuns(const QString& text)
{
    if (!text.contains(QStringLiteral("**")))
        return {ManuscriptRun{text, false}};

    QList<ManuscriptRun> runs;
    qsizetype position = 0;
    QRegularExpressionMatchIterator matches = boldRunPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() > position)
            runs.append(ManuscriptRun{text.mid(position, match.capturedStart() - position), false});
        runs.append(ManuscriptRun{match.captured(1), true});
        position = match.capturedEnd();
    }
    if (position < text.size())
        runs.append(ManuscriptRun{text.mid(position), false});
    return runs;
}

PrintModel buildPrintParagraphs(const QString& text)
{
    const ScriptIndex index(text);
    const QHash<QString, QString>& metadata = index.metadata();
    const QString title = metadata.value(QStringLiteral("title"));
    const QString series = metadata.value(QStringLiteral("series"));
    QString compactSeries = series;
    compactSeries.remove(QLatin1Char(' '));

    return PrintModel{
        runningHeader(metadata, title, compactSeries),
        coverParagraphs(metadata, title, series),
        bodyParagraphs(index.lines()),
    };
}

}
