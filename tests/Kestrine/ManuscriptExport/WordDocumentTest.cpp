/*
 * Tests that turn manuscripts and hand-built print paragraphs into WordprocessingML and check the
 * result at three depths. The XML strings of single builders are compared as trees through
 * xmlTree. The finished package is taken apart by storedParts, so each stored part can be matched
 * with the builder that should have made it. Last, unzip and python-docx run as child processes on
 * a written file, and the JSON the Python script prints is compared with the print model of the
 * same text. The reader tests need a Python with the docx module and fail without one.
 */
#include "Kestrine/ManuscriptExport/ManuscriptExport.h"
#include "Kestrine/ManuscriptExport/PrintModel.h"
#include "Kestrine/ManuscriptExport/WordArchive.h"
#include "Kestrine/ManuscriptExport/WordDocument.h"

#include "ExportTestSupport.h"
#include "KestrinePrinters.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;

using namespace ExportTestSupport;

namespace {

// Expected XML that starts with this is read by xmlTree as a whole document; anything else is
// taken as a fragment and wrapped. Leaving it off an expected part therefore changes how that part
// is compared, not just one line of it.
const QString declaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"_s;
const QString mainNamespace = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main"_s;
const QString relationshipsNamespace = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;

// The order matters as much as the names: the package test indexes this list by directory
// position, and the unzip test compares it with the whole listing.
const QStringList partNames = {
    u"[Content_Types].xml"_s, u"_rels/.rels"_s,      u"word/_rels/document.xml.rels"_s,
    u"word/styles.xml"_s,     u"word/header1.xml"_s, u"word/document.xml"_s,
};

// A text given unit by unit, so unpaired surrogates and control characters can be written.
QString units(std::initializer_list<char16_t> codeUnits)
{
    QString text;
    // Appending single UTF-16 units skips any conversion, so a lone 0xD800 arrives in the string
    // unchanged. Two neighbouring units still form a pair when a high surrogate comes before a low
    // one, so {0xDBFF, 0xDFFF} is one character while {0xDFAC, 0xD83C} is two broken halves.
    for (char16_t unit : codeUnits)
        text.append(QChar(unit));
    return text;
}

// An empty run list gives a paragraph with no text elements at all, which differs from one run
// holding empty text. A scene number makes the expected output carry that number on both sides of
// the heading.
PrintParagraph paragraph(PrintStyle style, QList<ManuscriptRun> runs, std::optional<int> sceneNumber = {},
                         bool startsPage = false)
{
    return PrintParagraph {style, std::move(runs), sceneNumber, startsPage};
}

// Wraps the text in exactly one run that is not bold, even when the text is empty.
PrintParagraph plain(PrintStyle style, const QString& text)
{
    return paragraph(style, {{text, false}});
}

// The stored parts of a package, read through its end record and central directory, in directory order.
std::vector<std::pair<QString, QByteArray>> storedParts(const QByteArray& package)
{
    std::vector<std::pair<QString, QByteArray>> parts;
    // A zip end record without a trailing comment is 22 bytes long, so it must start exactly 22
    // bytes before the end. A package with an archive comment would fail the signature check below
    // instead of being searched.
    const qsizetype end = package.size() - 22;
    // The size check comes first, so a package shorter than 22 bytes is reported without reading
    // at a negative offset.
    if (end < 0 || read32(package, end) != 0x06054B50u) {
        ADD_FAILURE() << "no end record";
        return parts;
    }
    // Offset 16 of the end record holds where the central directory starts, and offset 10 holds
    // the number of entries in it.
    qsizetype central = read32(package, end + 16);
    for (int index = 0; index < read16(package, end + 10); ++index) {
        const quint16 nameLength = read16(package, central + 28);
        const QString name = QString::fromUtf8(package.mid(central + 46, nameLength));
        const qsizetype local = read32(package, central + 42);
        // Offset 22 of the local header is the uncompressed size. Using it as the length to copy
        // works because the parts are stored without compression; a deflated part would yield the
        // wrong bytes.
        const quint32 size = read32(package, local + 22);
        // The data follows the 30-byte local header and the name. For "word/styles.xml", 15 bytes
        // long, it begins at local + 45. Extra fields are not skipped, so a local header that had
        // one would shift the data.
        parts.emplace_back(name, package.mid(local + 30 + read16(package, local + 26), size));
        // The fixed part of a central entry is 46 bytes, so the 15-byte name "word/styles.xml"
        // moves on by 61. This step assumes that entries carry neither an extra field nor a
        // comment; either would put the next read in the wrong place.
        central += 46 + nameLength;
    }
    return parts;
}

// Returns the first part with exactly this name. A missing part records a failure but does not
// stop the test, so the caller goes on with empty data.
QByteArray part(const QByteArray& package, const QString& name)
{
    for (const auto& [partName, data] : storedParts(package)) {
        if (partName == name)
            return data;
    }
    ADD_FAILURE() << "no part " << name.toStdString();
    return {};
}

// Parses the part with Qt's XML reader; empty when it is well-formed XML, else the reader's complaint.
QString xmlError(const QByteArray& data)
{
    QXmlStreamReader reader(data);
    // atEnd also becomes true once the reader meets an error, so malformed input ends the loop
    // instead of hanging it, and the check afterwards tells the two endings apart.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return u"%1 at line %2 column %3"_s.arg(reader.errorString())
            .arg(reader.lineNumber())
            .arg(reader.columnNumber());
    return {};
}

// The XML as a reader sees it, one line per item: the declaration, each element's start with its namespace,
// name and attributes (sorted), its text and its end. Parts are compared by this rather than by their
// bytes, so what XML leaves free (attribute order and quotes, the form of an empty element) may change.
// Text that is only white space counts inside a run's text alone. A fragment (no declaration) is read inside
// a root that declares the package's prefixes; the root itself is left out.
QString xmlTree(const QString& xml)
{
    // The wrapper is needed because a piece such as a run uses the w and r prefixes without
    // declaring them, and because a namespace-aware reader accepts just one root element. The xml
    // prefix of xml:space is built into XML and needs no declaration.
    const bool isFragment = !xml.startsWith(u"<?xml"_s);
    QXmlStreamReader reader(isFragment ? u"<fragment xmlns:w=\""_s + mainNamespace + u"\" xmlns:r=\""_s
            + relationshipsNamespace + u"\">"_s + xml + u"</fragment>"_s
                                       : xml);
    QStringList lines;
    // The qualified names of the elements now open, innermost last. It decides whether white space
    // counts as text and tells the wrapper root from real content.
    QStringList open;
    QString text;
    // Writes the collected text as one line and starts afresh. Text such as "\n" between two
    // elements is dropped, but the same text directly inside w:t is kept, since there it belongs
    // to the document. Empty text gives no line, so an empty w:t shows as its start and end lines
    // alone.
    const auto endText = [&] {
        if (!text.isEmpty() && (!text.trimmed().isEmpty() || (!open.isEmpty() && open.last() == u"w:t"_s)))
            lines.append(u"text "_s + text);
        text.clear();
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // The reader reports a document start for a fragment too, so the line is left out
            // there; otherwise a fragment's tree could not be found inside the tree of a whole
            // part.
            if (!isFragment)
                    lines.append(u"xml %1 %2 standalone=%3"_s.arg(reader.documentVersion(), reader.documentEncoding(),
                    reader.isStandaloneDocument() ? u"yes"_s : u"no"_s));
            break;
        case QXmlStreamReader::StartElement: {
            // This must run before the new element is pushed: the text gathered so far belongs to
            // the parent, and the w:t test looks at the last open name.
            endText();
            open.append(reader.qualifiedName().toString());
            // The break leaves the switch, so the wrapper is pushed on the stack but gets no line,
            // and neither do the namespaces it declares. This is what lets a style's tree be a
            // substring of the full style sheet's tree.
            if (isFragment && open.size() == 1)
                break;
            QStringList attributes;
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                attributes.append(u"{%1}%2=%3"_s.arg(attribute.namespaceUri(), attribute.name(), attribute.value()));
            for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations())
                attributes.append(u"xmlns:%1=%2"_s.arg(declaration.prefix(), declaration.namespaceUri()));
            // Sorting makes attribute order irrelevant, so w:val before w:pos and the reverse give
            // the same line. Namespace declarations are sorted in with the attributes.
            attributes.sort();
            lines.append(u"<{%1}%2 %3"_s.arg(reader.namespaceUri(), reader.name(), attributes.join(u' ')));
            break;
        }
        case QXmlStreamReader::EndElement:
            // Flushed before the name is removed, so text that ends at a closing w:t is still
            // judged as the content of w:t.
            endText();
            open.removeLast();
            // For a fragment, an empty stack after the removal means that the element just closed
            // was the wrapper, which is left out as its start was.
            if (!isFragment || !open.isEmpty())
                lines.append(u"</{%1}%2"_s.arg(reader.namespaceUri(), reader.name()));
            break;
        case QXmlStreamReader::Characters:
            // Text is gathered rather than written at once because the reader may deliver one
            // stretch in several pieces. Comments and other tokens reach the default case and do
            // not cut the text in two.
            text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return u"not XML: "_s + reader.errorString();
    return lines.join(u'\n');
}

// How many elements of the given qualified name the XML holds.
int elementCount(const QString& xml, const QString& element)
{
    int count = 0;
    QXmlStreamReader reader(xml);
    // The comparison gives 0 or 1, which is added for each token. Matching uses the qualified
    // name, so the prefix is part of what is asked for.
    while (!reader.atEnd())
        count += reader.readNext() == QXmlStreamReader::StartElement && reader.qualifiedName() == element;
    return count;
}

// The values of one attribute on every element with the given qualified name, in document order.
QStringList attributeValues(const QString& xml, const QString& element, const QString& attribute)
{
    QStringList values;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        // An element without the attribute still adds an empty string, so the list has one entry
        // per matching element. The hanging-indent count in the styles test relies on this.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.qualifiedName() == element)
            values.append(reader.attributes().value(attribute).toString());
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return values;
}

// The exit code stays -1 when the program could not be started, crashed or ran too long, so a
// caller testing for 0 covers those cases as well; the reason is then in errors.
struct ProcessResult {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

ProcessResult run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed UTF-8 locale keeps the output and the file names handled by the child programs
    // independent of the locale of the machine running the tests.
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The limit is 60 seconds. Returning early destroys the QProcess, which kills a child that is
    // still running, so a hung program does not outlive the test.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, {}, (program + u" did not run: "_s + process.errorString()).toUtf8()};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The system's Python carries the Debian python3-docx module; a python3 earlier on the PATH may not.
std::optional<QString> pythonWithDocx()
{
    // A candidate counts once it can import docx. One that does not exist gives -1 from run and is
    // passed over just like one that lacks the module.
    for (const QString& candidate : {u"/usr/bin/python3"_s, u"python3"_s}) {
        if (run(candidate, {u"-c"_s, u"import docx"_s}).exitCode == 0)
            return candidate;
    }
    return std::nullopt;
}

// Reads a package with python-docx and reports what a document reader sees: each body paragraph's style,
// text, page-break flag and runs; each paragraph style's metrics in points; each section's page setup in
// twips and its header.
const char* const readerScript = R"py(
import sys, json, docx
from docx.enum.style import WD_STYLE_TYPE
document = docx.Document(sys.argv[1])
def points(length):
    return None if length is None else length.pt
result = {"paragraphs": [], "styles": [], "sections": []}
for p in document.paragraphs:
    result["paragraphs"].append({
        "style": p.style.style_id, "name": p.style.name, "text": p.text,
        "pageBreakBefore": bool(p.paragraph_format.page_break_before),
        "runs": [[r.text, bool(r.bold)] for r in p.runs]})
for s in document.styles:
    if s.type != WD_STYLE_TYPE.PARAGRAPH:
        continue
    f = s.paragraph_format
    result["styles"].append({
        "id": s.style_id, "name": s.name, "basedOn": s.base_style.style_id if s.base_style else None,
        "size": points(s.font.size), "bold": bool(s.font.bold),
        "left": points(f.left_indent), "right": points(f.right_indent), "firstLine": points(f.first_line_indent),
        "before": points(f.space_before), "after": points(f.space_after),
        "keepNext": bool(f.keep_with_next), "keepTogether": bool(f.keep_together),
        "alignment": None if f.alignment is None else int(f.alignment)})
for s in document.sections:
    linked = s.header.is_linked_to_previous
    result["sections"].append({
        "width": s.page_width.twips, "height": s.page_height.twips,
        "top": s.top_margin.twips, "bottom": s.bottom_margin.twips,
        "left": s.left_margin.twips, "right": s.right_margin.twips,
        "headerDistance": s.header_distance.twips, "footerDistance": s.footer_distance.twips,
        "headerLinked": linked, "header": None if linked else [p.text for p in s.header.paragraphs]})
print(json.dumps(result))
)py";

QJsonObject readWithPythonDocx(const QByteArray& package, const QString& fileName)
{
    // The search starts up to two processes, so its result is kept for all later calls in this
    // test process, including the result that no suitable Python was found.
    static const std::optional<QString> python = pythonWithDocx();
    if (!python) {
        ADD_FAILURE() << "no python3 with the docx module: run scripts/setup (Debian package python3-docx)";
        return {};
    }
    const QString path = writeToHome(fileName, package);
    // With -c the first argument after the script becomes sys.argv[1], which is where the script
    // looks for the file path.
    const ProcessResult result = run(*python, {u"-c"_s, QString::fromUtf8(readerScript), path});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(result.output, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.output.toStdString();
    // When the script fails, the checks above record it and this is an empty object. Callers then
    // see empty arrays, so they assert the array size before indexing into their expected values.
    return json.object();
}

// A manuscript with a cover, every body style, bold runs, a tab, markup characters, quotes, an emoji and
// characters XML forbids.
QString sampleManuscript()
{
    // Each forbidden unit in the last line stands between ordinary characters, so the two
    // surrogates cannot join into a pair. Once they are dropped the line reads 控制字符与孤项, which the
    // reader test looks for. The emoji is a valid pair and has to survive.
    return u"---\n"
           u"title: 归来\n"
           u"series: 雾 城\n"
           u"header: 《雾城》 & <试映> \"终\"\n"
           u"brand: 北岸影业\n"
           u"draft: 第二稿\n"
           u"producer: 制片 'Z'\n"
           u"email: a@b.cn\n"
           u"---\n"
           u"EP01：归来\n"
           u"内 客厅 日\n"
           u"+ 林默推门而入，**灯**亮了。\n"
           u"@林默\n"
           u"（低声）\n"
           u"你好 & 再见 <真的> \"嗯\" 'ok'\n"
           u"\n"
           u"【切至】\n"
           u"% 三年后\n"
           u"@分页\n"
           u"外 街道 夜\n"
           u"甲\t乙 🎬\n"
           u"EP02\n"
           u"## 码头\n"_s
        + u"控制"_s + units({0x0001}) + u"字符"_s + units({0x000B}) + u"与"_s + units({0xD800}) + u"孤"_s
        + units({0xDFFF}) + u"项"_s + units({0xFFFF}) + u"\n"_s;
}

// Removes just the five units that sampleManuscript puts in, giving the text a reader should find.
// Adding another forbidden unit to the sample means adding it here too. The emoji 🎬 is untouched,
// because its pair is 0xD83C and 0xDFAC, neither of which is listed.
QString withoutForbidden(QString text)
{
    for (char16_t unit : {u'\x01', u'\x0B', char16_t(0xD800), char16_t(0xDFFF), char16_t(0xFFFF)})
        text.remove(QChar(unit));
    return text;
}

}

// The cases sit on the borders of what XML 1.0 allows: 0xD7FF and 0xE000 on either side of the
// surrogates, 0xFFFD just below the two excluded units, and U+10FFFF as the last pair. Forbidden
// characters vanish without a substitute, so "a", a control and "b" become "ab". Text that looks
// like an entity is escaped again: "&amp;" becomes "&amp;amp;".
TEST(WordDocumentTest, XmlEscapedEscapesMarkupAndDropsWhatXmlForbids)
{
    const struct {
        const char* name;
        QString text;
        QString escaped;
    } cases[] = {
        {"empty", QString(), QString()},
        {"markup", u"a & b < c > d"_s, u"a &amp; b &lt; c &gt; d"_s},
        {"entity-like text", u"&amp;"_s, u"&amp;amp;"_s},
        {"quotes stay in element content", u"\"说\" 'x'"_s, u"\"说\" 'x'"_s},
        {"tab, line feed, carriage return", u"a\tb\nc\rd"_s, u"a\tb\nc\rd"_s},
        {"C0 controls", units({u'a', 0x0000, 0x0001, 0x0008, 0x000B, 0x000C, 0x001F, u'b'}), u"ab"_s},
        {"DEL and C1 are allowed", units({0x007F, 0x0085, 0x009F}), units({0x007F, 0x0085, 0x009F})},
        {"edges of the allowed ranges", units({0x0020, 0xD7FF, 0xE000, 0xFFFD}),
         units({0x0020, 0xD7FF, 0xE000, 0xFFFD})},
        {"U+FFFE and U+FFFF", units({u'a', 0xFFFE, 0xFFFF, u'b'}), u"ab"_s},
        {"emoji above U+FFFF stays", u"🎬戏"_s, u"🎬戏"_s},
        {"plane 16", units({0xDBFF, 0xDFFF}), units({0xDBFF, 0xDFFF})},
        {"lone high surrogate", units({u'a', 0xD83C, u'b'}), u"ab"_s},
        {"lone high surrogate at the end", units({u'a', 0xD83C}), u"a"_s},
        {"lone low surrogate", units({u'a', 0xDFAC, u'b'}), u"ab"_s},
        {"reversed pair", units({0xDFAC, 0xD83C}), QString()},
        {"CJK and full-width punctuation", u"《雾城》，“走”"_s, u"《雾城》，“走”"_s},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WordDocument::xmlEscaped(testCase.text), testCase.escaped);
    }
}

TEST(WordDocumentTest, RunsSplitAtTabsAndAreBoldOnlyWhenAsked)
{
    // Text elements carry xml:space="preserve" because a word processor may otherwise trim white
    // space at the ends of the text.
    const QString open = u"<w:t xml:space=\"preserve\">"_s;
    // A tab stays inside the same run, as a w:tab element between two text elements, so the bold
    // setting is written once for the whole run. A lone tab gives an empty text element on both
    // sides. Forbidden characters next to a tab disappear without affecting the split.
    const struct {
        QString text;
        bool bold;
        QString xml;
    } cases[] = {
        {u"你好"_s, false, u"<w:r>"_s + open + u"你好</w:t></w:r>"_s},
        {u"你好"_s, true, u"<w:r><w:rPr><w:b/><w:bCs/></w:rPr>"_s + open + u"你好</w:t></w:r>"_s},
        {QString(), false, u"<w:r>"_s + open + u"</w:t></w:r>"_s},
        {u"甲\t乙"_s, false, u"<w:r>"_s + open + u"甲</w:t><w:tab/>"_s + open + u"乙</w:t></w:r>"_s},
        {u"\t"_s, false, u"<w:r>"_s + open + u"</w:t><w:tab/>"_s + open + u"</w:t></w:r>"_s},
        {u"a<&>b"_s, true, u"<w:r><w:rPr><w:b/><w:bCs/></w:rPr>"_s + open + u"a&lt;&amp;&gt;b</w:t></w:r>"_s},
        {units({u'a', 0x0001, u'\t', 0x000B, u'b'}), false,
         u"<w:r>"_s + open + u"a</w:t><w:tab/>"_s + open + u"b</w:t></w:r>"_s},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_EQ(xmlTree(WordDocument::runXML(testCase.text, testCase.bold)), xmlTree(testCase.xml));
    }
}

// A scene paragraph is built as number, tab, heading runs, tab, number, with the numbers and tabs
// in runs of their own. Numbers are padded to two digits and not cut, so 7 prints as 07 and 123 as
// 123. The page break follows the style name inside the paragraph properties; xmlTree keeps
// element order, so swapping them would fail.
TEST(WordDocumentTest, ParagraphsNameTheirStyleAndCarryScenesNumbersAndPageBreaks)
{
    const QString open = u"<w:t xml:space=\"preserve\">"_s;
    const QString tabRun = u"<w:r><w:tab/></w:r>"_s;
    const auto numberRun = [&](const QString& number) { return u"<w:r>"_s + open + number + u"</w:t></w:r>"_s; };
    const struct {
        const char* name;
        PrintParagraph paragraph;
        QString xml;
    } cases[] = {
        {"plain action", plain(PrintStyle::action, u"走"_s),
         u"<w:p><w:pPr><w:pStyle w:val=\"action\"/></w:pPr><w:r>"_s + open + u"走</w:t></w:r></w:p>"_s},
        {"no runs", paragraph(PrintStyle::dialogue, {}),
         u"<w:p><w:pPr><w:pStyle w:val=\"dialogue\"/></w:pPr></w:p>"_s},
        {"page break", paragraph(PrintStyle::episode, {{u"EP02"_s, false}}, {}, true),
         u"<w:p><w:pPr><w:pStyle w:val=\"episode\"/><w:pageBreakBefore/></w:pPr><w:r>"_s + open
             + u"EP02</w:t></w:r></w:p>"_s},
        {"mixed runs", paragraph(PrintStyle::subtitleOnCover, {{u"甲"_s, false}, {u"乙"_s, true}}),
         u"<w:p><w:pPr><w:pStyle w:val=\"subtitleOnCover\"/></w:pPr><w:r>"_s + open
             + u"甲</w:t></w:r><w:r><w:rPr><w:b/><w:bCs/></w:rPr>"_s + open + u"乙</w:t></w:r></w:p>"_s},
        {"scene 7", paragraph(PrintStyle::scene, {{u"内 客厅 日"_s, false}}, 7),
         u"<w:p><w:pPr><w:pStyle w:val=\"scene\"/></w:pPr>"_s + numberRun(u"07"_s) + tabRun + u"<w:r>"_s + open
             + u"内 客厅 日</w:t></w:r>"_s + tabRun + numberRun(u"07"_s) + u"</w:p>"_s},
        {"scene 123 on a new page", paragraph(PrintStyle::scene, {{u"码头"_s, false}}, 123, true),
         u"<w:p><w:pPr><w:pStyle w:val=\"scene\"/><w:pageBreakBefore/></w:pPr>"_s + numberRun(u"123"_s) + tabRun
             + u"<w:r>"_s + open + u"码头</w:t></w:r>"_s + tabRun + numberRun(u"123"_s) + u"</w:p>"_s},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(xmlTree(WordDocument::paragraphXML(testCase.paragraph)), xmlTree(testCase.xml));
    }
}

TEST(WordDocumentTest, StylesAreOnePerPrintStyleInOrderWithTheirMetricsInTwips)
{
    const QString styles = WordDocument::stylesXML();
    ASSERT_EQ(xmlError(styles.toUtf8()), QString());

    // Normal comes first because the print styles are based on it, and the rest follow
    // allPrintStyles. A new print style therefore needs a row in the table below as well.
    QStringList expectedIds = {u"Normal"_s};
    for (PrintStyle style : allPrintStyles)
        expectedIds.append(printStyleRawValue(style));
    EXPECT_EQ(attributeValues(styles, u"w:style"_s, u"w:styleId"_s), expectedIds);
    EXPECT_EQ(attributeValues(styles, u"w:name"_s, u"w:val"_s), expectedIds);

    // Latin text and East Asian text take different fonts, so both are named, in the defaults and
    // again in each style.
    const QString fonts = u"<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\" w:eastAsia=\"SimSun\"/>"_s;
    const QString defaults = declaration + u"<w:styles xmlns:w=\""_s + mainNamespace + u"\"><w:docDefaults>"
        u"<w:rPrDefault><w:rPr>"_s + fonts + u"<w:sz w:val=\"24\"/>"
        u"<w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/></w:rPr></w:rPrDefault>"
        u"<w:pPrDefault/></w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" "
        u"w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr><w:widowControl/></w:pPr></w:style>"_s;

    // Every style in full, its metrics worked out by hand in twips and half-points. The scene heading
    // hangs by its left indent instead of having a right one.
    const struct {
        const char* id;
        bool keepNext;
        int before;
        int after;
        int left;
        int right;
        const char* jc;
        bool bold;
        int halfPoints;
    } rows[] = {
        {"episode", true, 0, 105, 0, 0, "center", true, 32},
        {"scene", true, 390, 105, 620, 0, "left", true, 24},
        {"action", false, 105, 105, 280, 440, "both", false, 24},
        {"character", true, 105, 0, 3640, 0, "left", true, 24},
        {"dialogue", false, 0, 105, 2060, 2060, "both", false, 24},
        {"paren", true, 0, 0, 2980, 0, "left", true, 18},
        {"transition", false, 105, 105, 5360, 0, "left", true, 24},
        {"subtitle", false, 105, 105, 540, 880, "both", false, 24},
        {"brand", false, 1920, 900, 0, 0, "center", true, 32},
        {"title", false, 960, 480, 0, 0, "center", true, 64},
        {"subtitleOnCover", false, 200, 360, 0, 0, "center", true, 34},
        {"draft", false, 960, 640, 0, 0, "center", false, 22},
        {"contact", false, 20, 20, 0, 0, "right", false, 18},
    };
    QString allStyles;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const QString id = QString::fromLatin1(row.id);
        // The scene's hanging indent equals its left indent, so the first line starts at the
        // margin with the number. The left tab at 620 then brings the heading to the indent, and
        // the right tab at 9746 ends the second number at the right margin: 11906 page width less
        // two margins of 1080.
        const bool isScene = id == u"scene"_s;
        const QString left = QString::number(row.left);
        // The properties are listed in the order the WordprocessingML schema prescribes, from
        // keepNext through tabs and spacing to jc. The line value 288 with the rule "auto" counts
        // 240ths of a line, giving 1.2 lines.
        const QString style = u"<w:style w:type=\"paragraph\" w:styleId=\""_s + id + u"\"><w:name w:val=\""_s + id
            + u"\"/><w:basedOn w:val=\"Normal\"/><w:pPr>"_s + (row.keepNext ? u"<w:keepNext/><w:keepLines/>"_s : QString())
            + u"<w:widowControl/>"_s
            + (isScene ? u"<w:tabs><w:tab w:val=\"left\" w:pos=\""_s + left
                             + u"\"/><w:tab w:val=\"right\" w:pos=\"9746\"/></w:tabs>"_s
                       : QString())
            + u"<w:spacing w:before=\"%1\" w:after=\"%2\" w:line=\"288\" w:lineRule=\"auto\"/>"_s.arg(row.before)
                  .arg(row.after)
            + u"<w:ind w:left=\""_s + left
            + (isScene ? u"\" w:hanging=\""_s + left : u"\" w:right=\""_s + QString::number(row.right))
            + u"\"/><w:jc w:val=\""_s + QString::fromLatin1(row.jc) + u"\"/></w:pPr><w:rPr>"_s + fonts
            + (row.bold ? u"<w:b/><w:bCs/>"_s : QString())
            + u"<w:sz w:val=\"%1\"/></w:rPr></w:style>"_s.arg(row.halfPoints);
        // This names the style that differs, while the comparison after the loop also catches a
        // wrong order, an extra style or changed defaults.
        EXPECT_TRUE(xmlTree(styles).contains(xmlTree(style))) << style.toStdString();
        allStyles += style;
    }
    EXPECT_EQ(xmlTree(styles), xmlTree(defaults + allStyles + u"</w:styles>"_s));
    EXPECT_EQ(elementCount(styles, u"w:tabs"_s), 1);
    const QStringList hangingIndents = attributeValues(styles, u"w:ind"_s, u"w:hanging"_s);
    // Elements without a hanging indent appear as empty strings, so with 13 styles and 12 empty
    // entries the difference is 1, the scene heading.
    EXPECT_EQ(hangingIndents.size() - hangingIndents.count(QString()), 1);
    // The four are episode, scene, character and paren, which must stay on the same page as the
    // paragraph that follows them.
    EXPECT_EQ(elementCount(styles, u"w:keepNext"_s), 4);
    EXPECT_EQ(elementCount(styles, u"w:keepLines"_s), 4);
}

TEST(WordDocumentTest, HeaderShowsTheEscapedRunningHeaderCentredAndThePageNumberRight)
{
    // The centre stop at 4873 is half of the 9746 text width and the right stop is its end. The
    // tab before the text takes it to the centre, and the one after it sends the page number to
    // the right edge.
    const QString open = declaration + u"<w:hdr xmlns:w=\""_s + mainNamespace
        + u"\"><w:p><w:pPr><w:tabs><w:tab w:val=\"center\" w:pos=\"4873\"/><w:tab w:val=\"right\" w:pos=\"9746\"/>"
          u"</w:tabs></w:pPr><w:r><w:rPr><w:sz w:val=\"18\"/></w:rPr><w:tab/><w:t xml:space=\"preserve\">"_s;
    // PAGE is a field that a word processor fills in for each page; the 1 inside it is the stored
    // result shown until then.
    const QString close = u"</w:t><w:tab/></w:r><w:fldSimple w:instr=\" PAGE \"><w:r><w:rPr><w:sz w:val=\"18\"/>"
                          u"</w:rPr><w:t>1</w:t></w:r></w:fldSimple></w:p></w:hdr>"_s;
    // An empty header still produces the text element and both tabs, so the page number keeps its
    // place on the right.
    EXPECT_EQ(xmlTree(WordDocument::headerXML(QString())), xmlTree(open + close));
    EXPECT_EQ(xmlTree(WordDocument::headerXML(u"《雾城》 & <试映>"_s)),
        xmlTree(open + u"《雾城》 &amp; &lt;试映&gt;"_s + close));
    EXPECT_EQ(xmlTree(WordDocument::headerXML(units({u'A', 0x0002, u'B'}))), xmlTree(open + u"AB"_s + close));
}

TEST(WordDocumentTest, SectionPropertiesAreA4WithTheHeaderOnlyWhenAsked)
{
    // Sizes are in twips: 11906 by 16838 is A4, 210 by 297 mm. The header value of 850 is measured
    // from the top edge of the page, so it lies within the top margin of 1440.
    const QString page = u"<w:type w:val=\"nextPage\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                         u"<w:pgMar w:top=\"1440\" w:right=\"1080\" w:bottom=\"1440\" w:left=\"1080\" "
                         u"w:header=\"850\" w:footer=\"990\" w:gutter=\"0\"/>"_s;
    EXPECT_EQ(xmlTree(WordDocument::sectionPropertiesXML(false)), xmlTree(u"<w:sectPr>"_s + page + u"</w:sectPr>"_s));
    // The id hdr must match the relationship of that name in word/_rels/document.xml.rels, or the
    // header could not be found. Starting the page numbers at 1 keeps a cover before this section
    // from counting.
    EXPECT_EQ(xmlTree(WordDocument::sectionPropertiesXML(true)),
        xmlTree(u"<w:sectPr><w:headerReference w:type=\"default\" r:id=\"hdr\"/>"_s + page
            + u"<w:pgNumType w:start=\"1\"/></w:sectPr>"_s));
}

TEST(WordDocumentTest, TheDocumentSplitsCoverAndBodyIntoSections)
{
    const QString begin = declaration + u"<w:document xmlns:w=\""_s + mainNamespace + u"\" xmlns:r=\""_s
        + relationshipsNamespace + u"\"><w:body>"_s;
    const QString end = u"</w:body></w:document>"_s;
    // The expected documents are put together from the same builders that have their own literal
    // tests, so this test is about how the pieces are arranged, not what they contain.
    const QString coverSection = WordDocument::sectionPropertiesXML(false);
    const QString bodySection = WordDocument::sectionPropertiesXML(true);
    // In WordprocessingML a section that is not the last ends with its properties inside a
    // paragraph, while the last section's properties stand directly in the body. This extra empty
    // paragraph closes the cover section.
    const QString breakParagraph = u"<w:p><w:pPr>"_s + coverSection + u"</w:pPr></w:p>"_s;

    const QList<PrintParagraph> cover = {plain(PrintStyle::brand, u"北岸影业"_s),
                                         plain(PrintStyle::title, u"归来"_s)};
    const QList<PrintParagraph> body = {paragraph(PrintStyle::scene, {{u"内 客厅 日"_s, false}}, 1),
                                        plain(PrintStyle::action, u"走"_s)};
    const auto paragraphs = [](const QList<PrintParagraph>& list) {
        QString xml;
        for (const PrintParagraph& each : list)
            xml += WordDocument::paragraphXML(each);
        return xml;
    };

    const struct {
        const char* name;
        QList<PrintParagraph> cover;
        QList<PrintParagraph> body;
        QString xml;
    } cases[] = {
        {"nothing", {}, {}, begin + u"<w:p/>"_s + bodySection + end},
        {"body only", {}, body, begin + paragraphs(body) + bodySection + end},
        {"cover only", cover, {}, begin + paragraphs(cover) + coverSection + end},
        {"cover and body", cover, body,
         begin + paragraphs(cover) + breakParagraph + paragraphs(body) + bodySection + end},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString xml = WordDocument::documentXML(testCase.cover, testCase.body);
        EXPECT_EQ(xmlTree(xml), xmlTree(testCase.xml));
        EXPECT_EQ(xmlError(xml.toUtf8()), QString());
    }
}

TEST(WordDocumentTest, ContentTypesAndRelationshipsNameThePartsOfThePackage)
{
    // The expected pieces are joined with line feeds for readability; xmlTree drops that white
    // space, so the builder need not write any.
    EXPECT_EQ(xmlTree(WordDocument::contentTypesXml()),
        xmlTree(QStringList({
                  declaration + u"<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"_s,
                  u"<Default Extension=\"rels\" "
                  u"ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"_s,
                  u"<Default Extension=\"xml\" ContentType=\"application/xml\"/>"_s,
                  u"<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                  u"vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"_s,
                  u"<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
                  u"vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"_s,
                  u"<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
                  u"vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"_s,
                  u"</Types>"_s,
              }).join(u'\n')));

    // Targets are resolved from the folder of the part that owns the relationships, so the two
    // here lack the word/ prefix that the package-level relationship to word/document.xml has.
    EXPECT_EQ(xmlTree(WordDocument::relationshipsXML({{u"styles"_s, u"styles"_s, u"styles.xml"_s},
                  {u"hdr"_s, u"header"_s, u"header1.xml"_s}})),
        xmlTree(declaration
                  + u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    u"<Relationship Id=\"styles\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    u"relationships/styles\" Target=\"styles.xml\"/>"
                    u"<Relationship Id=\"hdr\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    u"relationships/header\" Target=\"header1.xml\"/></Relationships>"_s));
}

TEST(WordDocumentTest, ThePackageStoresTheSixPartsInOrder)
{
    const QString header = u"《雾城》之《归来》"_s;
    const QList<PrintParagraph> cover = {plain(PrintStyle::title, u"雾 城"_s)};
    const QList<PrintParagraph> body = {plain(PrintStyle::action, u"走"_s)};
    const QByteArray package = WordDocument::wordDocumentData(header, cover, body);

    const auto parts = storedParts(package);
    // This must stop the test on failure, since the loop below indexes two lists of six with the
    // position of each part.
    ASSERT_EQ(parts.size(), size_t(6));
    const QString expectedTexts[] = {
        WordDocument::contentTypesXml(),
        WordDocument::relationshipsXML({{u"doc"_s, u"officeDocument"_s, u"word/document.xml"_s}}),
        WordDocument::relationshipsXML(
            {{u"styles"_s, u"styles"_s, u"styles.xml"_s}, {u"hdr"_s, u"header"_s, u"header1.xml"_s}}),
        WordDocument::stylesXML(),
        WordDocument::headerXML(header),
        WordDocument::documentXML(cover, body),
    };
    for (size_t index = 0; index < parts.size(); ++index) {
        const auto& [name, data] = parts[index];
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(name, partNames[qsizetype(index)]);
        // Here the raw bytes are compared, not trees: packaging must store the builder's text as
        // UTF-8 without altering it.
        EXPECT_EQ(data, expectedTexts[index].toUtf8());
        // An XML declaration is valid only at the very start, so even a byte order mark or a blank
        // before it would be wrong.
        EXPECT_TRUE(data.startsWith(declaration.toUtf8()));
        EXPECT_FALSE(data.endsWith('\n'));
        EXPECT_EQ(xmlError(data), QString());
    }
    // The loop compares this part with the output of its own builder, so the literal here is what
    // pins the id, type and target that lead a reader to the main document.
    EXPECT_EQ(xmlTree(QString::fromUtf8(part(package, u"_rels/.rels"_s))),
        xmlTree(declaration
            + u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              u"<Relationship Id=\"doc\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
              u"relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"_s));
}

TEST(WordDocumentTest, DocxIsThePackageOfThePrintModel)
{
    for (const QString& text : {QString(), sampleManuscript(), u"+ 只有一行"_s}) {
        SCOPED_TRACE(text.toStdString());
        const PrintModel model = ManuscriptExport::buildPrintParagraphs(text);
        // The two packages are built by separate calls and must match byte for byte, so nothing in
        // them may depend on when they were made.
        EXPECT_EQ(ManuscriptExport::docx(text), WordDocument::wordDocumentData(model.header, model.cover, model.body));
    }
}

TEST(WordDocumentTest, CharactersXmlForbidsNeverReachAPart)
{
    // The surrogates stand alone: a low one before a high one is no pair.
    const QString forbidden = units({0x0001, 0xDFFF, 0x0008, 0x000B, 0xD800, 0x001F, 0xFFFE, 0xFFFF});
    const QList<PrintParagraph> cover = {plain(PrintStyle::brand, u"甲"_s + forbidden)};
    // The unwanted characters go through each route into the package: cover text, a plain and a
    // bold run, a numbered scene with a tab, and the running header. One run consists of nothing
    // else, so it must survive as an empty run.
    const QList<PrintParagraph> body = {
        paragraph(PrintStyle::action, {{forbidden, false}, {u"<&>"_s + forbidden, true}}),
        paragraph(PrintStyle::scene, {{forbidden + u"\t"_s, false}}, 3),
    };
    const QByteArray package = WordDocument::wordDocumentData(u"头"_s + forbidden, cover, body);

    for (const auto& [name, data] : storedParts(package)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(xmlError(data), QString());
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder.decode(data);
        // Decoding the stored bytes strictly shows that they are valid UTF-8, which searching them
        // for single units would not.
        EXPECT_FALSE(decoder.hasError());
        for (QChar character : forbidden)
            EXPECT_FALSE(decoded.contains(character)) << std::hex << int(character.unicode());
        // A replacement character would mean that a broken unit had been substituted on the way
        // rather than dropped.
        EXPECT_FALSE(decoded.contains(QChar(0xFFFD)));
    }
}

TEST(WordDocumentTest, UnzipAcceptsThePackageWithItsPartsStoredInOrder)
{
    const QString path = writeToHome(u"sample.docx"_s, ManuscriptExport::docx(sampleManuscript()));

    // The -t option makes unzip read each entry and compare it with its stored checksum, which
    // storedParts does not look at.
    const ProcessResult test = run(u"unzip"_s, {u"-t"_s, path});
    EXPECT_EQ(test.exitCode, 0) << test.output.toStdString() << test.errors.toStdString();
    EXPECT_TRUE(test.output.contains("No errors detected")) << test.output.toStdString();

    // zipinfo with decimal times: "-rw---- 2.0 fat 1234 b- stor 19800101.000000 word/styles.xml".
    const ProcessResult listing = run(u"unzip"_s, {u"-Z"_s, u"-T"_s, path});
    ASSERT_EQ(listing.exitCode, 0) << listing.errors.toStdString();
    EXPECT_EQ(storedNamesIn(QString::fromUtf8(listing.output)), partNames);

    const QString folder = TestEnvironment::homePath() + u"/extracted"_s;
    // The -o option overwrites existing files without asking; a prompt would leave the child
    // waiting until the time limit.
    const ProcessResult extracted = run(u"unzip"_s, {u"-o"_s, u"-q"_s, path, u"-d"_s, folder});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.errors.toStdString();
    for (const QString& name : partNames) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(xmlError(file.readAll()), QString());
    }
}

TEST(WordDocumentTest, AWordReaderRecoversTheParagraphsRunsAndStylesOfThePrintModel)
{
    const QString text = sampleManuscript();
    const PrintModel model = ManuscriptExport::buildPrintParagraphs(text);
    ASSERT_FALSE(model.cover.isEmpty());
    ASSERT_FALSE(model.body.isEmpty());
    const QJsonObject read = readWithPythonDocx(ManuscriptExport::docx(text), u"reader.docx"_s);

    struct ExpectedParagraph {
        QString style;
        QString text;
        bool startsPage = false;
        QList<ManuscriptRun> runs;
    };
    std::vector<ExpectedParagraph> expected;
    // Builds what a reader should report for one print paragraph. A scene gets its number and a
    // tab in front, and a tab and the number behind, as separate runs that are not bold, so a
    // heading numbered 1 reads 01, tab, heading, tab, 01. The text is joined from the finished
    // runs, so the two cannot disagree.
    const auto add = [&](const PrintParagraph& printed) {
        ExpectedParagraph each {printStyleRawValue(printed.style), {}, printed.startsPage, {}};
        const QString number = printed.sceneNumber ? QString::asprintf("%02d", *printed.sceneNumber) : QString();
        if (printed.sceneNumber)
            each.runs += {{number, false}, {u"\t"_s, false}};
        for (const ManuscriptRun& run : printed.runs)
            each.runs.append({withoutForbidden(run.text), run.bold});
        if (printed.sceneNumber)
            each.runs += {{u"\t"_s, false}, {number, false}};
        for (const ManuscriptRun& run : std::as_const(each.runs))
            each.text += run.text;
        expected.push_back(each);
    };
    for (const PrintParagraph& printed : model.cover)
        add(printed);
    // The paragraph that closes the cover section has no text and names no style, so a reader
    // gives it the default style, Normal. It is expected between cover and body because the
    // assertions above made sure that both exist.
    expected.push_back({u"Normal"_s, QString(), false, {}});
    for (const PrintParagraph& printed : model.body)
        add(printed);

    const QJsonArray paragraphs = read.value("paragraphs").toArray();
    ASSERT_EQ(paragraphs.size(), qsizetype(expected.size()));
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const QJsonObject paragraph = paragraphs[index].toObject();
        const ExpectedParagraph& wanted = expected[size_t(index)];
        SCOPED_TRACE(wanted.text.toStdString());
        EXPECT_EQ(paragraph.value("style").toString(), wanted.style);
        EXPECT_EQ(paragraph.value("name").toString().toLower(), wanted.style.toLower());
        EXPECT_EQ(paragraph.value("text").toString(), wanted.text);
        EXPECT_EQ(paragraph.value("pageBreakBefore").toBool(), wanted.startsPage);
        QList<ManuscriptRun> runs;
        for (const QJsonValue run : paragraph.value("runs").toArray())
            runs.append({run.toArray()[0].toString(), run.toArray()[1].toBool()});
        EXPECT_EQ(runs, wanted.runs);
    }

    // The texts that only a correct escape gets through, and the bold word of the action line.
    const QString allText = [&] {
        QString joined;
        for (const QJsonValue paragraph : paragraphs)
            joined += paragraph.toObject().value("text").toString() + u'\n';
        return joined;
    }();
    // The expected runs come from the print model, so a character lost while building that model
    // would be missing on both sides. These literals are checked against the source text instead.
    EXPECT_TRUE(allText.contains(u"你好 & 再见 <真的> \"嗯\" 'ok'"_s)) << allText.toStdString();
    EXPECT_TRUE(allText.contains(u"甲\t乙 🎬"_s));
    EXPECT_TRUE(allText.contains(u"控制字符与孤项"_s));
}

TEST(WordDocumentTest, AWordReaderSeesTheStyleMetricsOfThePrintLayout)
{
    const QJsonObject read = readWithPythonDocx(ManuscriptExport::docx(sampleManuscript()), u"styles.docx"_s);
    const QJsonArray styles = read.value("styles").toArray();

    QStringList ids;
    for (const QJsonValue style : styles)
        ids.append(style.toObject().value("id").toString());
    QStringList expectedIds = {u"Normal"_s};
    for (PrintStyle style : allPrintStyles)
        expectedIds.append(printStyleRawValue(style));
    // The ids must match in full before going on, as the loop looks up each style's position in
    // this list.
    ASSERT_EQ(ids, expectedIds);

    // Indexed by the numeric value of the layout's alignment, whose order is left, right, centre,
    // justify, while python-docx numbers centre 1 and right 2. Reordering that enumeration means
    // reordering this table.
    const int alignments[] = {0, 2, 1, 3};  // python-docx: left, right, center, justify
    for (PrintStyle style : allPrintStyles) {
        const PrintLayout& metrics = printStyleLayout(style);
        const QJsonObject read = styles[ids.indexOf(printStyleRawValue(style))].toObject();
        SCOPED_TRACE(printStyleRawValue(style).toStdString());
        EXPECT_EQ(read.value("basedOn").toString(), u"Normal"_s);
        EXPECT_DOUBLE_EQ(read.value("size").toDouble(), metrics.fontSize);
        EXPECT_EQ(read.value("bold").toBool(), metrics.bold);
        // The reader converts back to points, so the scene's 620 twips must return as 31. Exact
        // comparison works because the layout values survive the conversion to twips without
        // rounding.
        EXPECT_DOUBLE_EQ(read.value("left").toDouble(), metrics.leftIndent);
        EXPECT_DOUBLE_EQ(read.value("before").toDouble(), metrics.spaceBefore);
        EXPECT_DOUBLE_EQ(read.value("after").toDouble(), metrics.spaceAfter);
        EXPECT_EQ(read.value("keepNext").toBool(), metrics.keepWithNext);
        // One layout flag controls both properties: a style that stays with the next paragraph is
        // also kept in one piece.
        EXPECT_EQ(read.value("keepTogether").toBool(), metrics.keepWithNext);
        EXPECT_EQ(read.value("alignment").toInt(), alignments[int(metrics.alignment)]);
        if (style == PrintStyle::scene) {
            // The heading hangs back to the margin, where its first number stands.
            EXPECT_DOUBLE_EQ(read.value("firstLine").toDouble(), -metrics.leftIndent);
            // The scene style writes no right indent at all, so the reader reports none rather
            // than zero.
            EXPECT_TRUE(read.value("right").isNull());
        } else {
            EXPECT_DOUBLE_EQ(read.value("right").toDouble(), metrics.rightIndent);
            EXPECT_TRUE(read.value("firstLine").isNull());
        }
    }
}

TEST(WordDocumentTest, AWordReaderSeesA4SectionsWithTheHeaderOnlyOnTheBody)
{
    const struct {
        const char* name;
        QString text;
        std::optional<int> paragraphCount;
        std::vector<bool> headerLinked;
    } cases[] = {
        {"empty manuscript", QString(), 1, {false}},
        {"cover only", u"---\ntitle: 归来\nbrand: 北岸\n---\n"_s, 2, {true}},
        {"cover and body", sampleManuscript(), std::nullopt, {true, false}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const PrintModel model = ManuscriptExport::buildPrintParagraphs(testCase.text);
        const QJsonObject read = readWithPythonDocx(ManuscriptExport::docx(testCase.text), u"sections.docx"_s);
        if (testCase.paragraphCount) {
            EXPECT_EQ(read.value("paragraphs").toArray().size(), *testCase.paragraphCount);
        }

        const QJsonArray sections = read.value("sections").toArray();
        ASSERT_EQ(sections.size(), qsizetype(testCase.headerLinked.size()));
        for (qsizetype index = 0; index < sections.size(); ++index) {
            const QJsonObject section = sections[index].toObject();
            SCOPED_TRACE(index);
            EXPECT_EQ(section.value("width").toInt(), 11906);
            EXPECT_EQ(section.value("height").toInt(), 16838);
            EXPECT_EQ(section.value("top").toInt(), 1440);
            EXPECT_EQ(section.value("bottom").toInt(), 1440);
            EXPECT_EQ(section.value("left").toInt(), 1080);
            EXPECT_EQ(section.value("right").toInt(), 1080);
            EXPECT_EQ(section.value("headerDistance").toInt(), 850);
            EXPECT_EQ(section.value("footerDistance").toInt(), 990);
            const bool linked = testCase.headerLinked[size_t(index)];
            EXPECT_EQ(section.value("headerLinked").toBool(), linked);
            if (!linked) {
                // The tabs around the header text are those that centre it and push the page
                // number right. The number is absent because it sits inside a field, which the
                // paragraph text of python-docx leaves out.
                EXPECT_EQ(section.value("header").toArray(),
                          QJsonArray({u"\t"_s + withoutForbidden(model.header) + u"\t"_s}));
            }
        }
    }
}

TEST(WordDocumentTest, LinesHoldingOnlyTheirMarkerPrintNoWordsAndKeepTheSceneNumbers)
{
    const QByteArray package = ManuscriptExport::docx(markerOnlyManuscript());
    const QString documentPart = QString::fromUtf8(part(package, u"word/document.xml"_s));
    // Searching the raw XML covers the whole part, including anything the reader would not report
    // as paragraph text.
    for (const QString& word : placeholderWords)
        EXPECT_FALSE(documentPart.contains(word)) << word.toStdString();

    // Each such line is an empty paragraph of its role; an empty heading carries its number on both sides.
    const std::vector<std::pair<QString, QString>> expected = {
        {u"scene"_s, u"01\t内 客厅 日\t01"_s}, {u"character"_s, u"张三"_s},   {u"dialogue"_s, u"你好。"_s},
        {u"action"_s, QString()},               {u"scene"_s, u"02\t\t02"_s},  {u"character"_s, u"李四"_s},
        {u"dialogue"_s, QString()},             {u"paren"_s, QString()},      {u"dialogue"_s, u"走吧。"_s},
        {u"subtitle"_s, QString()},             {u"scene"_s, u"03\t\t03"_s},  {u"action"_s, QString()},
        {u"paren"_s, QString()},                {u"subtitle"_s, QString()},   {u"scene"_s, u"04\t外 街道 夜\t04"_s},
        {u"action"_s, u"他走了。"_s},
    };
    const QJsonArray paragraphs = readWithPythonDocx(package, u"markers.docx"_s).value("paragraphs").toArray();
    // The manuscript has no cover, so the list holds the body paragraphs alone, without the empty
    // one that closes a cover section. Empty headings still use up a number: the second and third
    // scenes have no text, and the next one is 04.
    ASSERT_EQ(paragraphs.size(), qsizetype(expected.size()));
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        SCOPED_TRACE(index);
        const QJsonObject paragraph = paragraphs[index].toObject();
        EXPECT_EQ(paragraph.value("style").toString(), expected[size_t(index)].first);
        EXPECT_EQ(paragraph.value("text").toString(), expected[size_t(index)].second);
    }
}
