/*
 * Turns manuscript text into the paragraphs that an export prints. The text is indexed once; its
 * metadata then feeds the running header and the cover, while its lines feed the body. Cover and
 * body text both pass through the bold splitter, so asterisk pairs work in metadata values too.
 * Scene numbers and page breaks are settled here in a single pass over the lines.
 */
#include "Kestrine/ManuscriptExport/PrintModel.h"

#include "Kestrine/Editing/ScriptEditingLines.h"
#include "Kestrine/Foundation/PatternMatching.h"
#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Kestrine/Screenplay/ScriptPatterns.h"
#include "Kestrine/Screenplay/ScriptText.h"

#include <QSet>

#include <utility>

using namespace Qt::StringLiterals;

namespace Kestrine::ManuscriptExport {

namespace {

// The switch words of the "cover" key, compared with the lower-cased value.
bool isCoverSwitchOn(const QString& value)
{
    static const QSet<QString> switchWords = {
        u"true"_s, u"1"_s,  u"yes"_s,     u"y"_s,
        u"on"_s,   u"是"_s, u"开启"_s,
    };
    return switchWords.contains(value.toLower());
}

// An explicit header wins. Otherwise title 雨夜 and series 长街 give 《长街》之《雨夜》, and with only one of
// the two present, that one stands alone without brackets.
QString runningHeader(const QHash<QString, QString>& metadata, const QString& title, const QString& compactSeries)
{
    const QString header = metadata.value(u"header"_s);
    if (!header.isEmpty())
        return header;
    if (!title.isEmpty() && !compactSeries.isEmpty())
        return u"《"_s + compactSeries + u"》之《"_s + title + u"》"_s;
    if (!title.isEmpty())
        return title;
    return compactSeries;
}

QList<PrintParagraph> coverParagraphs(const QHash<QString, QString>& metadata, const QString& title,
                                      const QString& series)
{
    // A present "cover" key decides alone: any value outside the switch words, even an empty one,
    // drops the cover despite a title. Without the key, a title is required, so a series by itself
    // prints no cover.
    const bool isCoverPrinted = metadata.contains(u"cover"_s)
        ? isCoverSwitchOn(metadata.value(u"cover"_s))
        : !title.isEmpty();
    if (!isCoverPrinted)
        return {};

    // The series takes the big title row and pushes the title down to the subtitle. With no
    // series, or one equal to the title, the name is printed just once.
    const QString subtitle = !series.isEmpty() && title != series ? title : QString();
    const std::pair<PrintStyle, QString> rows[] = {
        {PrintStyle::brand, metadata.value(u"brand"_s)},
        {PrintStyle::title, series.isEmpty() ? title : series},
        {PrintStyle::subtitleOnCover, subtitle},
        {PrintStyle::draft, metadata.value(u"draft"_s)},
        {PrintStyle::contact, metadata.value(u"producer"_s)},
        {PrintStyle::contact, metadata.value(u"phone"_s)},
        {PrintStyle::contact, metadata.value(u"email"_s)},
        {PrintStyle::contact, metadata.value(u"address"_s)},
    };
    QList<PrintParagraph> paragraphs;
    for (const auto& [style, text] : rows) {
        if (!text.isEmpty())
            paragraphs.append(PrintParagraph{style, parseBoldRuns(text), std::nullopt, false});
    }
    return paragraphs;
}

// What a body line prints. A line that holds only its marker has its role's placeholder as content, a hint
// for the author rather than words of the script: it prints as an empty paragraph of its role, still counted,
// so the scene numbers stay those of the editor.
QString printedContent(const ScriptLine& line, QStringView text)
{
    // The range counts from the start of the whole manuscript, so `text` must be the same string
    // the lines were indexed from.
    const QStringView body = text.sliced(line.bodyRange.location, line.bodyRange.length);
    return ScriptEditing::isBareMarker(Screenplay::trimmed(body)) ? QString() : line.content;
}

QList<PrintParagraph> bodyParagraphs(const QList<ScriptLine>& lines, QStringView text)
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
        // Roles and styles are matched by raw value. A role without a style of the same name is
        // skipped and leaves a pending page break waiting for the next printed paragraph.
        const std::optional<PrintStyle> style = printStyleFromRawValue(lineRoleRawValue(line.role));
        if (!style)
            continue;
        PrintParagraph paragraph{*style, parseBoldRuns(printedContent(line, text)), std::nullopt,
                                 isPageBreakPending};
        // Counting happens only for printed scene headings, from 1 and across episodes. An episode
        // opens a new page unless it is the first printed paragraph.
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

// For "a **b** c" the match spans 2 to 7: plain "a ", bold "b", then plain " c" from position 7.
// Empty text still yields one empty plain run, so a paragraph with nothing to print keeps its
// place.
QList<ManuscriptRun> parseBoldRuns(const QString& text)
{
    if (!text.contains(u"**"_s))
        return {ManuscriptRun{text, false}};

    QList<ManuscriptRun> runs;
    qsizetype position = 0;
    QRegularExpressionMatchIterator matches = PatternMatching::globalMatch(Screenplay::Patterns::boldRun(), text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Skipped when a match begins where the last one ended, which avoids empty plain runs.
        if (match.capturedStart() > position)
            runs.append(ManuscriptRun{text.mid(position, match.capturedStart() - position), false});
        runs.append(ManuscriptRun{PatternMatching::captured(text, match, 1).toString(), true});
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
    const QString title = metadata.value(u"title"_s);
    const QString series = metadata.value(u"series"_s);
    // Spaces are removed for the running header only; the cover prints the series as written.
    QString compactSeries = series;
    compactSeries.remove(u' ');

    return PrintModel{
        runningHeader(metadata, title, compactSeries),
        coverParagraphs(metadata, title, series),
        bodyParagraphs(index.lines(), text),
    };
}

}
