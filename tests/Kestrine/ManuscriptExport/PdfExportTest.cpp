/*
 * Exports manuscripts to PDF and judges the result as an outside reader would: the bytes go to a
 * temporary file, the poppler and qpdf tools read it back, and the tests compare text, lines and
 * positions. Some tests start from manuscript text and go through ManuscriptExport::pdf; others
 * hand a PrintModel built by hand to ManuscriptPDF, to fix styles, scene numbers or page breaks
 * exactly. Positions are checked against margins written out here, within a small tolerance. The
 * last tests turn to refused output, odd characters, a reduced set of fonts and exports on several
 * threads.
 */
#include "Kestrine/ManuscriptExport/ManuscriptExport.h"
#include "Kestrine/ManuscriptExport/ManuscriptExportError.h"
#include "Kestrine/ManuscriptExport/ManuscriptPDF.h"
#include "Kestrine/Screenplay/ScriptIndex.h"

#include "ExportTestSupport.h"
#include "KestrinePrinters.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gmock/gmock.h>

#include <fcntl.h>
#include <unistd.h>

#include <new>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// Page geometry as a reader reports it: points from the top-left corner.
constexpr double pageHeight = 841.89;
constexpr double topMargin = 72;
constexpr double bottomMargin = 72;
// The text block is inset equally on both sides: the A4 width of 595.28 less 54 gives the right
// edge of 541.28.
constexpr double textLeft = 54;
constexpr double textRight = 541.28;
// The tools print rounded decimals, so positions are compared within this distance and not for
// equality.
constexpr double tolerance = 0.05;

// A word as pdftotext splits it. Chinese text without spaces can come back as one long word, which
// is why the tests look up whole phrases. y grows downwards, so yMin is the top edge.
struct Word {
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

using Page = QList<Word>;

// A PDF written to a private temporary file, read back with the poppler and qpdf tools.
class PdfFile {
public:
    explicit PdfFile(const QByteArray& bytes)
        : path(folder.filePath(u"export.pdf"_s))
    {
        // The local QFile closes when the constructor ends, so the bytes are on disk before run
        // starts a tool on them.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // "{}" in an argument stands for the path of the PDF. Without exitCode a non-zero exit fails
    // the test and shows the program's error output; a caller that passes exitCode takes over that
    // check.
    QString run(const QString& program, QStringList arguments, int* exitCode = nullptr) const
    {
        arguments.replaceInStrings(u"{}"_s, path);
        QProcess process;
        process.start(program, arguments);
        // waitForFinished also answers false when the program could not be started, so a tool that
        // is not installed shows up here by name.
        EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        if (exitCode)
            *exitCode = process.exitCode();
        else
            EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                              << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The text of each page in content order, one printed line per line.
    QList<QStringList> rawPages() const
    {
        QStringList pages = run(u"pdftotext"_s, {u"-raw"_s, u"{}"_s,
                                                                u"-"_s})
                                .split(u'\f');
        // pdftotext ends each page with a form feed, so n pages split into n + 1 pieces, the last
        // one empty. Kept, it would count as a page.
        pages.removeLast();
        QList<QStringList> result;
        for (const QString& page : pages)
            result.append(page.split(u'\n', Qt::SkipEmptyParts));
        return result;
    }

    QList<Page> pages() const
    {
        // With -bbox the tool writes XHTML: page elements that hold word elements, whose boxes are
        // attributes.
        const QString xml = run(u"pdftotext"_s, {u"-bbox"_s, u"{}"_s,
                                                               u"-"_s});
        QList<Page> result;
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == u"page") {
                result.append(Page());
            } else if (reader.name() == u"word") {
                const QXmlStreamAttributes attributes = reader.attributes();
                Word word;
                word.xMin = attributes.value(u"xMin"_s).toDouble();
                word.yMin = attributes.value(u"yMin"_s).toDouble();
                word.xMax = attributes.value(u"xMax"_s).toDouble();
                word.yMax = attributes.value(u"yMax"_s).toDouble();
                // readElementText moves the reader on to the closing tag, so the attributes have
                // to be taken before it.
                word.text = reader.readElementText();
                result.last().append(word);
            }
        }
        // atEnd is also true after a parse error; without this check broken output would pass for
        // a document with fewer words.
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        return result;
    }

private:
    // Declared before path, because members are initialised in this order and path is worked out
    // from folder.
    QTemporaryDir folder;
    QString path;
};

QString readFixture(const QString& name)
{
    QFile file(TestEnvironment::fixturePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

QByteArray render(const PrintModel& model)
{
    QByteArray result;
    // The writer hands over its output in pieces. Answering true accepts a piece;
    // RefusedWritesFailInsteadOfReturningATruncatedFile shows what false leads to.
    ManuscriptPDF writer([&result](QByteArrayView bytes) {
        result.append(bytes);
        return true;
    });
    writer.render(model);
    return result;
}

QString joinedText(const PrintParagraph& paragraph)
{
    QString text;
    for (const ManuscriptRun& run : paragraph.runs)
        text += run.text;
    return text;
}

// A space that falls on a line break need not come back from the PDF, so texts that were wrapped
// are compared without white space. The argument is a copy because remove edits in place.
QString withoutWhiteSpace(QString text)
{
    text.remove(QRegularExpression(u"\\s"_s));
    return text;
}

// One run and no scene number; a test that needs a number builds its PrintParagraph itself.
PrintParagraph paragraph(PrintStyle style, const QString& text, bool startsPage = false)
{
    return PrintParagraph{style, {ManuscriptRun{text, false}}, std::nullopt, startsPage};
}

// Compares the whole word, not part of it, and answers the first match in content order. The
// pointer leads into the given page, so it must not outlive the caller's list.
const Word* find(const Page& page, const QString& text)
{
    for (const Word& word : page) {
        if (word.text == text)
            return &word;
    }
    return nullptr;
}

// The words of one printed line: those whose top edge is level with the given word's.
QList<Word> lineOf(const Page& page, const Word& member)
{
    QList<Word> line;
    for (const Word& word : page) {
        if (std::abs(word.yMin - member.yMin) < tolerance)
            line.append(word);
    }
    return line;
}

// Takes the largest right edge, so the order of the words does not matter; an empty line gives 0.
double lineRight(const QList<Word>& line)
{
    double right = 0;
    for (const Word& word : line)
        right = std::max(right, word.xMax);
    return right;
}

// The page of the first word with the given text, counted from 0; -1 when it is nowhere.
int pageOf(const QList<Page>& pages, const QString& text)
{
    for (int index = 0; index < pages.size(); ++index) {
        if (find(pages[index], text))
            return index;
    }
    return -1;
}

}

TEST(PdfExport, FixtureManuscriptReadsBackExactlyInRealReaders)
{
    const QString text = readFixture(u"export/series.md"_s);
    // The same model supplies the expected cover and body below, so this test is about drawing and
    // reading back, not about how the model is built from text.
    const PrintModel model = ManuscriptExport::buildPrintParagraphs(text);
    const QByteArray bytes = ManuscriptExport::pdf(text);
    ASSERT_TRUE(bytes.startsWith("%PDF-"));
    const PdfFile pdf(bytes);

    EXPECT_THAT(pdf.run(u"qpdf"_s, {u"--check"_s, u"{}"_s}).toStdString(),
                testing::HasSubstr("No syntax or stream encoding errors"));

    const QString info = pdf.run(u"pdfinfo"_s, {u"{}"_s});
    EXPECT_TRUE(info.contains(QRegularExpression(u"Page size:\\s+595\\.28 x 841\\.89 pts \\(A4\\)"_s)))
        << info.toStdString();
    EXPECT_FALSE(info.contains(u"Title:"_s)) << info.toStdString();
    EXPECT_FALSE(info.contains(u"Author:"_s)) << info.toStdString();

    // The first two rows of pdffonts are the column titles and a rule of dashes.
    const QStringList fontRows = pdf.run(u"pdffonts"_s, {u"{}"_s})
                                     .split(u'\n', Qt::SkipEmptyParts)
                                     .mid(2);
    ASSERT_FALSE(fontRows.isEmpty());
    for (const QString& row : fontRows) {
        SCOPED_TRACE(row.toStdString());
        const QStringList columns = row.split(u' ', Qt::SkipEmptyParts);
        // Columns are counted from the right, since a font type such as "CID Type 0C" contains
        // spaces. The row ends in emb, sub, uni and the two numbers of the object ID, which puts
        // emb at size - 5 and uni at size - 3.
        ASSERT_GE(columns.size(), 7);
        EXPECT_EQ(columns[columns.size() - 5], u"yes"_s) << "embedded";
        EXPECT_EQ(columns[columns.size() - 3], u"yes"_s) << "has a Unicode map";
    }
    EXPECT_THAT(fontRows.join(u'\n').toStdString(), testing::HasSubstr("NotoSerifCJKsc-Regular"));
    EXPECT_THAT(fontRows.join(u'\n').toStdString(), testing::HasSubstr("NotoSerifCJKsc-Bold"));

    const QList<QStringList> pages = pdf.rawPages();
    ASSERT_GE(pages.size(), 4);
    EXPECT_THAT(info.toStdString(), testing::ContainsRegex("Pages:\\s+" + std::to_string(pages.size())));

    // The cover: one short line per row, no header and no page number.
    QStringList coverLines;
    for (const PrintParagraph& coverParagraph : model.cover)
        coverLines.append(joinedText(coverParagraph));
    EXPECT_EQ(pages[0], coverLines);

    // The body: every page opens with the running header and its number; every other line is part of a
    // paragraph, character for character, and together they give back the whole body in order.
    QString printedBody;
    QStringList sceneNumbers;
    // The number in the left margin and its copy in the right come back as one line, such as "01
    // 01". Such lines belong to no paragraph's text and are collected separately.
    static const QRegularExpression sceneNumberLine(u"^(\\d{2,}) (\\d{2,})$"_s);
    // Page 0 is the cover, so from here on the index is also the printed page number.
    for (int index = 1; index < pages.size(); ++index) {
        SCOPED_TRACE("page " + std::to_string(index));
        ASSERT_FALSE(pages[index].isEmpty());
        EXPECT_EQ(pages[index].first(), u"《山海之间》之《归来》 "_s + QString::number(index));
        for (const QString& line : pages[index].mid(1)) {
            if (sceneNumberLine.match(line).hasMatch()) {
                sceneNumbers.append(line);
                continue;
            }
            // This shows that a line lies within a single paragraph. Joining the lines and
            // comparing them with the whole body, below, shows that none is missing, repeated or
            // out of order.
            const bool isPartOfAParagraph = std::any_of(model.body.begin(), model.body.end(),
                [&line](const PrintParagraph& body) { return joinedText(body).contains(line); });
            EXPECT_TRUE(isPartOfAParagraph) << line.toStdString();
            printedBody += line;
        }
    }
    QString expectedBody;
    for (const PrintParagraph& body : model.body)
        expectedBody += joinedText(body);
    EXPECT_EQ(withoutWhiteSpace(printedBody), withoutWhiteSpace(expectedBody));
    EXPECT_EQ(sceneNumbers, (QStringList{u"01 01"_s, u"02 02"_s, u"03 03"_s, u"04 04"_s}));

    // Characters that share their glyph with a Kangxi radical come back as themselves.
    QString allText;
    for (const QStringList& page : pages)
        allText += page.join(u'\n') + u'\n';
    EXPECT_TRUE(allText.contains(u"一个人走进大屋，日光从木窗照在土灶上。女子坐在火边，手里捧着一碗水"_s));
    // The range spans the two blocks of radicals. A radical looks like the ordinary character on
    // paper, so a wrong mapping shows in the code points and would spoil searching and copying.
    EXPECT_FALSE(allText.contains(QRegularExpression(u"[\\x{2E80}-\\x{2FDF}]"_s)));
    EXPECT_FALSE(allText.contains(u"这一场要再改"_s));
    EXPECT_FALSE(allText.contains(u"封面备注不印出"_s));
}

TEST(PdfExport, EmptyTextIsOnePageShowingOnlyItsNumber)
{
    const QList<Page> pages = PdfFile(ManuscriptExport::pdf(QString())).pages();
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages[0].size(), 1);
    EXPECT_EQ(pages[0][0].text, u"1"_s);
    EXPECT_NEAR(pages[0][0].xMax, textRight, tolerance);
}

TEST(PdfExport, CoverPages)
{
    {
        SCOPED_TRACE("cover only: no page number, the brand keeps its space before");
        const QList<Page> pages = PdfFile(ManuscriptExport::pdf(u"---\ntitle: 归来\nbrand: 诺维\n---\n"_s)).pages();
        ASSERT_EQ(pages.size(), 1);
        ASSERT_EQ(pages[0].size(), 2);
        const Word* brand = find(pages[0], u"诺维"_s);
        ASSERT_TRUE(brand);
        // The space of 96 points is kept even at the top of the cover, unlike on a body page
        // opened by a break, whose first paragraph starts right at the margin.
        EXPECT_NEAR(brand->yMin, topMargin + 96, tolerance);
        EXPECT_NEAR((brand->xMin + brand->xMax) / 2, (textLeft + textRight) / 2, tolerance);
    }
    {
        SCOPED_TRACE("cover and body: the first body page is page 1");
        const QList<Page> pages =
            PdfFile(ManuscriptExport::pdf(u"---\ntitle: 归来\nphone: 12345\n---\n+ 正文\n"_s)).pages();
        ASSERT_EQ(pages.size(), 2);
        const Word* phone = find(pages[0], u"12345"_s);
        ASSERT_TRUE(phone);
        EXPECT_NEAR(phone->xMax, textRight, tolerance);
        // find compares whole words, so the 1 in 12345 is not taken for a page number.
        EXPECT_FALSE(find(pages[0], u"1"_s));
        const Word* number = find(pages[1], u"1"_s);
        ASSERT_TRUE(number);
        EXPECT_NEAR(number->xMax, textRight, tolerance);
        EXPECT_TRUE(find(pages[1], u"归来"_s)) << "the title is the running header";
    }
}

TEST(PdfExport, PageBreaks)
{
    struct Case {
        const char* name;
        QString text;
        int pageCount;
        QString openingWord;
        int openingPage;
    };
    // A break before anything is printed adds no blank page. In the last row the page break and
    // the episode both ask for a new page, but the comment between them prints nothing, so one new
    // page serves both.
    const std::vector<Case> cases = {
        {"a page-break line", u"+ 甲\n@分页\n+ 乙\n"_s, 2, u"乙"_s, 1},
        {"a page break before the first paragraph", u"@分页\n! 甲\n"_s, 1, u"甲"_s, 0},
        {"an episode in the middle", u"EP01\n+ 甲\nEP02\n+ 乙\n"_s, 2, u"EP02"_s, 1},
        {"a page break and an episode make one page", u"+ 甲\n@分页\n// 注\nEP02\n"_s, 2, u"EP02"_s, 1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QList<Page> pages = PdfFile(ManuscriptExport::pdf(testCase.text)).pages();
        ASSERT_EQ(pages.size(), testCase.pageCount);
        // Stopping here on a mismatch also guarantees that the find below has a word to return,
        // since pageOf located it on that page.
        ASSERT_EQ(pageOf(pages, testCase.openingWord), testCase.openingPage);
        // A page opened by a break starts at the top margin, without its first paragraph's space before.
        EXPECT_NEAR(find(pages[testCase.openingPage], testCase.openingWord)->yMin, topMargin, tolerance);
    }
}

TEST(PdfExport, ParagraphsWithoutTextTakeNoSpaceUnlessTheyCarryASceneNumber)
{
    // The lone @ gives a paragraph without text between 甲 and 乙, so 乙 must stand as high as in the
    // manuscript that lacks it. The line @场景 gives the empty heading, numbered 01, which makes 丙
    // scene 02.
    const QList<Page> with = PdfFile(ManuscriptExport::pdf(u"+ 甲\n@\n+ 乙\n@场景\n! 丙\n"_s)).pages();
    const QList<Page> without = PdfFile(ManuscriptExport::pdf(u"+ 甲\n+ 乙\n"_s)).pages();
    ASSERT_EQ(with.size(), 1);
    ASSERT_EQ(without.size(), 1);
    const Word* second = find(with[0], u"乙"_s);
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->yMin, find(without[0], u"乙"_s)->yMin, tolerance);

    // The empty heading keeps a line of its own for its number, in both margins, and counts as a scene.
    QList<const Word*> numbers;
    for (const Word& word : with[0]) {
        if (word.text == u"01"_s)
            numbers.append(&word);
    }
    ASSERT_EQ(numbers.size(), 2);
    EXPECT_NEAR(numbers[0]->xMin, textLeft, tolerance);
    EXPECT_NEAR(numbers[1]->xMax, textRight, tolerance);
    EXPECT_GT(numbers[0]->yMin, second->yMax);
    const Word* third = find(with[0], u"丙"_s);
    ASSERT_TRUE(third);
    EXPECT_GT(third->yMin, numbers[0]->yMax);
    EXPECT_TRUE(find(with[0], u"02"_s));

    // The page break of an empty paragraph still happens; a break on a page without ink adds no page.
    const PrintModel model{QString(), {},
                           {paragraph(PrintStyle::action, u"甲"_s, true), paragraph(PrintStyle::action, u""_s, true),
                            paragraph(PrintStyle::action, u"乙"_s)}};
    // 甲 asks for a new page while the first is still blank, which adds none. The empty paragraph's
    // break then takes effect, so 乙, which asks for nothing, lands on the second page.
    const QList<Page> pages = PdfFile(render(model)).pages();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pageOf(pages, u"甲"_s), 0);
    EXPECT_EQ(pageOf(pages, u"乙"_s), 1);
}

TEST(PdfExport, LinesHoldingOnlyTheirMarkerPrintNoWordsAndKeepTheSceneNumbers)
{
    const QString text = ExportTestSupport::markerOnlyManuscript();
    // The editor numbers all four headings, the two empty ones included.
    ASSERT_EQ(ScriptIndex(text).scenes().size(), 4);
    const QList<QStringList> pages = PdfFile(ManuscriptExport::pdf(text)).rawPages();
    ASSERT_EQ(pages.size(), 1);
    // Content order puts the page number first, as there is no running header, and a heading's
    // text ahead of its pair of numbers. 02 and 03 have no text before them: they come from the
    // lines that hold just "!" and its full-width form.
    EXPECT_EQ(pages[0], (QStringList{u"1"_s, u"内 客厅 日"_s, u"01 01"_s, u"张三"_s, u"你好。"_s, u"02 02"_s,
                                     u"李四"_s, u"走吧。"_s, u"03 03"_s, u"外 街道 夜"_s, u"04 04"_s,
                                     u"他走了。"_s}));
    const QString printed = pages[0].join(u'\n');
    for (const QString& word : ExportTestSupport::placeholderWords)
        EXPECT_FALSE(printed.contains(word)) << word.toStdString();
}

TEST(PdfExport, KeepWithNextMovesACueThatWouldEndThePage)
{
    // Twenty-two one-line actions leave room for one more line: the character cue moves to the next page with
    // its line of dialogue, the transition stays.
    QString actions;
    for (int count = 0; count < 22; ++count)
        actions += u"+ 动作\n"_s;
    const QList<Page> cue = PdfFile(ManuscriptExport::pdf(actions + u"@张三\n# 好。\n"_s)).pages();
    ASSERT_EQ(cue.size(), 2);
    // There are two pages whether or not the cue moves, so its page is what decides.
    EXPECT_EQ(pageOf(cue, u"张三"_s), 1);
    const QList<Page> transition = PdfFile(ManuscriptExport::pdf(actions + u"【切至】\n"_s)).pages();
    ASSERT_EQ(transition.size(), 1);
    EXPECT_EQ(pageOf(transition, u"【切至】"_s), 0);
}

TEST(PdfExport, CueNeverEndsAPageNorSplits)
{
    // Wider than the cue's column, so it takes two lines.
    const QString longCue = QString(30, u'甲');
    struct Row {
        const char* name;
        QString block;
    };
    const std::vector<Row> rows = {
        {"cue and dialogue", u"@甲\n# 台词。\n"_s},
        {"cue, parenthetical and dialogue", u"@甲\n¥ 小声\n# 台词。\n"_s},
        {"wrapped cue, parenthetical and dialogue", u"@"_s + longCue + u"\n¥ 小声\n# 台词。\n"_s},
    };
    // A line made up of 甲 alone is a cue or a piece of a wrapped one. Found at the foot of a page,
    // it means a cue parted from its dialogue or split in two.
    static const QRegularExpression cuePart(u"^甲+$"_s);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each layout opens a page and ends its stretch of action at another height, so that the six blocks
        // after it meet the foot of the page at every point of a block.
        QString text;
        int layoutCount = 0;
        // Twelve action counts times five lengths of the long paragraph make 60 layouts, and six
        // blocks in each make 360 lines of dialogue to find again for every row.
        for (int actionCount = 12; actionCount < 24; ++actionCount) {
            for (int longLines = 0; longLines < 5; ++longLines) {
                text += u"@分页\n! 内 测试 - 日\n"_s + u"+ 动作\n"_s.repeated(actionCount);
                // A line of action is 541.28 - 22 - 54 - 14 = 451.28 points wide and a character
                // 12, so 37 of them fill one line and 37 * longLines make a paragraph of that many
                // lines.
                if (longLines > 0)
                    text += u"+ "_s + QString(37 * longLines, u'长') + u'\n';
                text += row.block.repeated(6);
                ++layoutCount;
            }
        }
        const QList<QStringList> pages = PdfFile(ManuscriptExport::pdf(text)).rawPages();
        int dialogueCount = 0;
        for (int index = 0; index < pages.size(); ++index) {
            SCOPED_TRACE("page " + std::to_string(index + 1));
            dialogueCount += int(pages[index].count(u"台词。"_s));
            // The last page ends because the text does, not at a page break, so its last line
            // proves nothing.
            if (index + 1 == pages.size())
                continue;
            const QString lastLine = pages[index].last();
            // "¥ 小声" is printed as （小声）. A parenthetical at the foot of a page would be parted
            // from its dialogue just as a cue would.
            EXPECT_FALSE(cuePart.match(lastLine).hasMatch() || lastLine == u"（小声）"_s) << lastLine.toStdString();
        }
        // Counted over the whole document, so that a block dropped or printed twice at a page
        // break is noticed too.
        EXPECT_EQ(dialogueCount, 6 * layoutCount);
    }
}

TEST(PdfExport, GroupTallerThanAPageIsPrintedAsItComes)
{
    // A cue stays with the paragraph after it, so forty cues and the dialogue form one group that
    // fits on no page. Moving it whole would not help: 甲0 has to follow 开场 on the first page, and
    // the rest runs on to the second.
    QList<PrintParagraph> body = {paragraph(PrintStyle::action, u"开场"_s)};
    for (int count = 0; count < 40; ++count)
        body.append(paragraph(PrintStyle::character, u"甲"_s + QString::number(count)));
    body.append(paragraph(PrintStyle::dialogue, u"台词。"_s));
    const QList<Page> pages = PdfFile(render(PrintModel{QString(), {}, body})).pages();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pageOf(pages, u"甲0"_s), 0);
    for (int count = 0; count < 40; ++count)
        EXPECT_GE(pageOf(pages, u"甲"_s + QString::number(count)), 0) << count;
    EXPECT_EQ(pageOf(pages, u"台词。"_s), 1);
}

TEST(PdfExport, LongManuscriptStaysInsideTheMarginsAndNumbersItsPages)
{
    // A header on its own makes no cover, so the first page is already a body page and carries the
    // number 1.
    QString text = u"---\nheader: 页眉\n---\n"_s;
    for (int scene = 1; scene <= 40; ++scene) {
        text += u"! 内 房间 日\n+ 他站起来，走到窗前，看着外面的大街和来来往往的行人，一句话也没有说。\n"
                u"@张三\n（低声）\n我知道你在想什么，可是这件事情已经过去很久了，我们都应该向前看。\n【切至】\n"_s;
    }
    const QList<Page> pages = PdfFile(ManuscriptExport::pdf(text)).pages();
    ASSERT_GT(pages.size(), 5);
    for (int index = 0; index < pages.size(); ++index) {
        SCOPED_TRACE("page " + std::to_string(index + 1));
        const Word* header = find(pages[index], u"页眉"_s);
        const Word* number = find(pages[index], QString::number(index + 1));
        ASSERT_TRUE(header);
        ASSERT_TRUE(number);
        EXPECT_LT(header->yMax, topMargin);
        EXPECT_NEAR(number->yMin, header->yMin, tolerance);
        EXPECT_NEAR(number->xMax, textRight, tolerance);
        for (const Word& word : pages[index]) {
            // Compared by address and not by text: another word that happens to read like the
            // header or the number is still held to the margins.
            if (&word == header || &word == number)
                continue;
            EXPECT_GE(word.yMin, topMargin - tolerance) << word.text.toStdString();
            EXPECT_LE(word.yMax, pageHeight - bottomMargin + tolerance) << word.text.toStdString();
            EXPECT_GE(word.xMin, textLeft - tolerance) << word.text.toStdString();
            EXPECT_LE(word.xMax, textRight + tolerance) << word.text.toStdString();
        }
    }
}

TEST(PdfExport, AlignmentAndJustification)
{
    const QString longText = u"一行人沿着山路向上走，马蹄声在谷中回响。走在最前面的是王大力，他不时回头看看身后的人，"
                             u"又抬头看看天色，好像在等什么人。"_s;
    const PrintModel model{QString(), {},
                           {
                               paragraph(PrintStyle::episode, u"EP01"_s),
                               paragraph(PrintStyle::action, u"甲"_s + longText),
                               paragraph(PrintStyle::dialogue, u"乙"_s + longText),
                               paragraph(PrintStyle::scene, u"丙"_s + longText),
                               paragraph(PrintStyle::action, u"丁戊己 "_s + QString(80, u'x')),
                           }};
    const QList<Page> pages = PdfFile(render(model)).pages();
    ASSERT_EQ(pages.size(), 1);
    const Page& page = pages[0];
    // Each long paragraph begins with a character of its own, by which its first line is found
    // even though the word runs on. The return type is spelled out because &word and nullptr would
    // otherwise be deduced as different types.
    const auto firstLineStarting = [&page](const QString& prefix) -> const Word* {
        for (const Word& word : page) {
            if (word.text.startsWith(prefix))
                return &word;
        }
        return nullptr;
    };

    const Word* episode = find(page, u"EP01"_s);
    ASSERT_TRUE(episode);
    EXPECT_NEAR((episode->xMin + episode->xMax) / 2, (textLeft + textRight) / 2, tolerance);

    struct Case {
        QString prefix;
        double left;
        double right;
        bool isJustified;
    };
    // The insets from the text block by style: 14 and 22 for action, 103 on both sides for
    // dialogue, 31 on both sides for a scene heading. A justified line of action thus has to end
    // at 541.28 - 22 = 519.28.
    const std::vector<Case> cases = {
        {u"甲"_s, textLeft + 14, textRight - 22, true},
        {u"乙"_s, textLeft + 103, textRight - 103, true},
        {u"丙"_s, textLeft + 31, textRight - 31, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.prefix.toStdString());
        const Word* first = firstLineStarting(testCase.prefix);
        ASSERT_TRUE(first);
        EXPECT_NEAR(first->xMin, testCase.left, tolerance);
        // A justified line meets the right edge within the tolerance. A ragged one must stop more
        // than a point short of it, so that near misses are not mistaken for justification.
        if (testCase.isJustified)
            EXPECT_NEAR(lineRight(lineOf(page, *first)), testCase.right, tolerance);
        else
            EXPECT_LT(lineRight(lineOf(page, *first)), testCase.right - 1);
    }
    // The last line of a justified paragraph stays ragged.
    const Word* lastLine = nullptr;
    for (const Word& word : page) {
        // Three paragraphs end in the same words; the left edge of 54 + 14 picks out the one in
        // the action style.
        if (word.text.endsWith(u"什么人。"_s) && std::abs(word.xMin - (textLeft + 14)) < tolerance)
            lastLine = &word;
    }
    ASSERT_TRUE(lastLine);
    EXPECT_LT(lastLine->xMax, textRight - 22 - 1);
    // A line that the next long word left short is not stretched over the whole width.
    const Word* shortLine = find(page, u"丁戊己"_s);
    ASSERT_TRUE(shortLine);
    EXPECT_EQ(lineOf(page, *shortLine).size(), 1);
    // The 80 letters move to a line of their own and leave 丁戊己 alone. Three characters of 12
    // points from the left edge of 68 end at 104; stretched over the width, they would end near
    // 519.
    EXPECT_NEAR(shortLine->xMax, textLeft + 14 + 36, tolerance);
}

TEST(PdfExport, SceneNumbersInBothMargins)
{
    // Sets the scene number directly, so that numbers can be tested which would otherwise take a
    // manuscript with that many scenes.
    const auto sceneWith = [](int number) {
        return PrintParagraph{PrintStyle::scene, {ManuscriptRun{u"内 客厅 日"_s, false}}, number, false};
    };
    const PrintModel model{QString(), {}, {sceneWith(7), sceneWith(100), sceneWith(123456789)}};
    const QList<Page> pages = PdfFile(render(model)).pages();
    ASSERT_EQ(pages.size(), 1);
    const Page& page = pages[0];

    // Numbers are padded to two digits, so 7 is printed as 07, while 100 stays as it is.
    for (const QString& number : {u"07"_s, u"100"_s}) {
        SCOPED_TRACE(number.toStdString());
        QList<const Word*> copies;
        for (const Word& word : page) {
            if (word.text == number)
                copies.append(&word);
        }
        ASSERT_EQ(copies.size(), 2);
        EXPECT_NEAR(copies[0]->xMin, textLeft, tolerance);
        EXPECT_NEAR(copies[1]->xMax, textRight, tolerance);
        EXPECT_NEAR(copies[0]->yMax, copies[1]->yMax, tolerance);
    }
    // Too wide for its 28-point box: cut short with an ellipsis on both sides.
    QList<const Word*> truncated;
    for (const Word& word : page) {
        if (word.text.endsWith(u'…'))
            truncated.append(&word);
    }
    ASSERT_EQ(truncated.size(), 2);
    EXPECT_TRUE(truncated[0]->text.startsWith(u"12"_s));
    EXPECT_NEAR(truncated[0]->xMin, textLeft, tolerance);
    // The left box runs from 54 to 82 and the right one from 513.28 to 541.28. The left copy sits
    // against the outer left edge and the right copy against the outer right, and neither may
    // reach into the text beyond its box.
    EXPECT_LE(truncated[0]->xMax, textLeft + 28 + tolerance);
    EXPECT_GE(truncated[1]->xMin, textRight - 28 - tolerance);
    EXPECT_NEAR(truncated[1]->xMax, textRight, tolerance);
}

TEST(PdfExport, RunningHeaderIsCentredAndTruncated)
{
    struct Case {
        QString header;
        bool isTruncated;
    };
    const std::vector<Case> cases = {
        {u"《山海之间》之《归来》"_s, false},
        {QString(60, QChar(u'长')), true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.header.toStdString());
        const QList<Page> pages =
            PdfFile(render(PrintModel{testCase.header, {}, {paragraph(PrintStyle::action, u"正文"_s)}})).pages();
        ASSERT_EQ(pages.size(), 1);
        QList<Word> headerWords;
        for (const Word& word : pages[0]) {
            // What ends above the top margin is the header band; the page number in it is left
            // out.
            if (word.yMax < topMargin && word.text != u"1"_s)
                headerWords.append(word);
        }
        ASSERT_EQ(headerWords.size(), 1);
        const Word& header = headerWords[0];
        // The header box starts at 91 and is 413.28 wide, so its centre is 91 + 206.64 = 297.64,
        // the centre of the text block. A truncated header may fall short of filling its box, so
        // its centre is allowed to be 5 points off.
        EXPECT_NEAR((header.xMin + header.xMax) / 2, 91 + 413.28 / 2, testCase.isTruncated ? 5 : tolerance);
        EXPECT_GE(header.xMin, 91 - tolerance);
        EXPECT_LE(header.xMax, 91 + 413.28 + tolerance);
        if (testCase.isTruncated) {
            EXPECT_TRUE(header.text.endsWith(u'…'));
            // Without the ellipsis, what is left must be the beginning of the header, unchanged.
            EXPECT_TRUE(testCase.header.startsWith(header.text.chopped(1)));
        } else {
            EXPECT_EQ(header.text, testCase.header);
        }
    }
}

TEST(PdfExport, RefusedWritesFailInsteadOfReturningATruncatedFile)
{
    const PrintModel model = ManuscriptExport::buildPrintParagraphs(readFixture(u"export/series.md"_s));
    struct Case {
        const char* name;
        // Receives the count of bytes accepted before the current piece. With a limit of 2000, the
        // piece that crosses it still goes through and the next one is refused.
        std::function<bool(qsizetype written)> accept;
    };
    const std::vector<Case> cases = {
        {"every write refused", [](qsizetype) { return false; }},
        {"refused after the first bytes", [](qsizetype written) { return written < 2000; }},
        {"out of memory after the first bytes",
         [](qsizetype written) {
             // The exception is thrown inside the writer's callback. It must reach the caller as
             // the same ManuscriptExportError as a refused write, not as bad_alloc.
             if (written >= 2000)
                 throw std::bad_alloc();
             return true;
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        qsizetype written = 0;
        try {
            // The writer is constructed inside the try as well, so a failure while it is being set
            // up is judged by the same rule.
            ManuscriptPDF writer([&](QByteArrayView bytes) {
                if (!testCase.accept(written))
                    return false;
                written += bytes.size();
                return true;
            });
            writer.render(model);
            ADD_FAILURE() << "the export reported success";
        } catch (const ManuscriptExportError& error) {
            EXPECT_EQ(error.errorCase(), ManuscriptExportError::Case::cannotCreatePDF);
        }
    }
}

TEST(PdfExport, OddTextExportsSilently)
{
    // The _s literal carries its own length, so the U+0000 inside does not end the string.
    QString text = u"+ 空\u0000字\u0001符\t制表\f换页\u200b零宽 \u202eשלום abc\n# 😀 \U00020000 "_s;
    // Half of a surrogate pair, which is no character by itself. It is appended as a QChar because
    // a literal cannot hold it as an escape of this kind.
    text.append(QChar(0xD800));
    text.append(u"\n@\u0301张三\n"_s);

    // Pango reports some bad input on standard error; the library must never write there.
    QTemporaryDir folder;
    const QString capturePath = folder.filePath(u"stderr.txt"_s);
    // Keeps the real standard error under another descriptor so that it can be put back.
    // Redirecting descriptor 2 itself also catches what C libraries write, which swapping a C++
    // stream buffer would miss.
    const int savedError = dup(STDERR_FILENO);
    const int capture = open(QFile::encodeName(capturePath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    dup2(capture, STDERR_FILENO);
    const QByteArray bytes = ManuscriptExport::pdf(text);
    dup2(savedError, STDERR_FILENO);
    close(capture);
    close(savedError);

    QFile captured(capturePath);
    ASSERT_TRUE(captured.open(QIODevice::ReadOnly));
    EXPECT_EQ(captured.readAll(), QByteArray());
    const PdfFile pdf(bytes);
    EXPECT_THAT(pdf.run(u"qpdf"_s, {u"--check"_s, u"{}"_s}).toStdString(),
                testing::HasSubstr("No syntax or stream encoding errors"));
    // value(0) gives an empty list when there is no page, so the checks below fail with a message
    // instead of reading out of range.
    const QString printed = pdf.rawPages().value(0).join(u'\n');
    EXPECT_TRUE(printed.contains(u"制表"_s)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(u"张三"_s)) << printed.toStdString();
}

TEST(PdfExport, BoldFallsBackToSansSemiboldWithoutABoldSerif)
{
    const QString fontFolder = u"/usr/share/fonts/opentype/noto"_s;
    // The serif face without its bold, and the sans faces.
    const QStringList fontFiles = {u"NotoSerifCJK-Regular.ttc"_s,
                                   u"NotoSansCJK-Regular.ttc"_s, u"NotoSansCJK-Bold.ttc"_s};
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"fonts"_s));
    for (const QString& fontFile : fontFiles) {
        ASSERT_TRUE(QFile::link(fontFolder + u'/' + fontFile, folder.filePath(u"fonts/"_s + fontFile)))
            << fontFile.toStdString();
    }
    QFile configuration(folder.filePath(u"fonts.conf"_s));
    ASSERT_TRUE(configuration.open(QIODevice::WriteOnly));
    // Names one font folder and a cache inside the temporary folder, so fontconfig sees the three
    // linked files and no installed bold serif, and the usual cache is left alone.
    configuration.write(u"<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>%1</dir>\n"
                                       "<cachedir>%2</cachedir>\n</fontconfig>\n"_s
                            .arg(folder.filePath(u"fonts"_s), folder.filePath(u"cache"_s))
                            .toUtf8());
    // Closed before the child starts, so that it finds the complete configuration.
    configuration.close();

    const QString pdfPath = folder.filePath(u"fallback.pdf"_s);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Fontconfig reads this variable when it is initialised, which may already have happened in
    // this process. A child process starts afresh with the reduced set.
    environment.insert(u"FONTCONFIG_FILE"_s, configuration.fileName());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QString::fromUtf8(NORVELIA_TEST_PROGRAMS_DIR "/PdfExportProgram"), {pdfPath});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString()
                                   << child.readAllStandardError().toStdString();

    QFile pdf(pdfPath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const std::string fonts =
        PdfFile(pdf.readAll()).run(u"pdffonts"_s, {u"{}"_s}).toStdString();
    // Regular text keeps the serif face while bold text moves to the sans one. That no bold serif
    // appears also shows that the reduced set was really in force.
    EXPECT_THAT(fonts, testing::HasSubstr("NotoSerifCJKsc-Regular"));
    EXPECT_THAT(fonts, testing::HasSubstr("NotoSansCJKsc-Bold"));
    EXPECT_THAT(fonts, testing::Not(testing::HasSubstr("NotoSerifCJKsc-Bold")));
}

TEST(PdfExport, ConcurrentExportsGiveTheSameDocument)
{
    const QString text = readFixture(u"export/series.md"_s);
    const QList<QStringList> expected = PdfFile(ManuscriptExport::pdf(text)).rawPages();
    // The vector has its full size before a thread starts and is not resized afterwards, so the
    // references stay valid. Each thread writes to an element of its own and they share the text
    // for reading, so no lock is needed.
    std::vector<QByteArray> results(4);
    std::vector<std::thread> threads;
    for (QByteArray& result : results)
        threads.emplace_back([&result, &text] { result = ManuscriptExport::pdf(text); });
    // Joining comes before the results are read; until then a thread may still be writing its
    // element.
    for (std::thread& thread : threads)
        thread.join();
    // Compares the lines read back and not the bytes, so what is required is the same printed
    // pages, not identical files.
    for (const QByteArray& result : results)
        EXPECT_EQ(PdfFile(result).rawPages(), expected);
}
