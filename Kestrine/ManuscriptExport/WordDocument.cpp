/*
 * Turns the print model into the XML parts of a Word package and packs them into one archive.
 * wordDocumentData drives the work: it builds each part as a string and adds it to a local
 * WordArchive, so no state outlives a call. documentXML calls paragraphXML, which calls runXML,
 * while stylesXML defines the styles those paragraphs name. The parts refer to each other by fixed
 * names, such as the id "hdr", the part paths and the style ids, so a name changed in one builder
 * must change in the others too.
 */
#include "Kestrine/ManuscriptExport/WordDocument.h"

#include "Kestrine/ManuscriptExport/WordArchive.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace Kestrine::WordDocument {

namespace {

// The transitional Office Open XML namespaces (ECMA-376).
constexpr QLatin1StringView contentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types"_L1;
constexpr QLatin1StringView packageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships"_L1;
constexpr QLatin1StringView relationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships"_L1;
constexpr QLatin1StringView mainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"_L1;

constexpr QLatin1StringView declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"_L1;
constexpr QLatin1StringView fontsElement =
    "<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\" w:eastAsia=\"SimSun\"/>"_L1;

// Points to twentieths of a point, rounded half away from zero.
QString twips(double points)
{
    // 12.5 points give 250 and an inch of 72 points gives 1440, the unit Word expects for indents,
    // spacing and tab stops.
    return QString::number(std::lround(points * 20));
}

QString justification(PrintAlignment alignment)
{
    switch (alignment) {
    case PrintAlignment::left:
        return u"left"_s;
    case PrintAlignment::right:
        return u"right"_s;
    case PrintAlignment::center:
        return u"center"_s;
    case PrintAlignment::justified:
        // WordprocessingML calls text aligned to both margins "both".
        return u"both"_s;
    }
    // The switch has no default, so only a value outside its cases gets here, and it falls back to
    // left.
    return u"left"_s;
}

QString styleXML(PrintStyle style)
{
    const PrintLayout& metrics = printStyleLayout(style);
    // Serves as both style id and style name. paragraphXML writes the same raw value as its style
    // reference, so the two must stay equal or Word would show the paragraph in the default style.
    const QString raw = printStyleRawValue(style);
    const QString left = twips(metrics.leftIndent);

    // The schema fixes the order of paragraph properties: keep rules, widow control, tabs,
    // spacing, indents, then alignment. Put a new property in its schema place, not simply at the
    // end.
    QString xml = "<w:style w:type=\"paragraph\" w:styleId=\""_L1 + raw + "\"><w:name w:val=\""_L1 + raw
        + "\"/><w:basedOn w:val=\"Normal\"/><w:pPr>"_L1;
    // A paragraph kept with the next one is kept whole too, as the PDF keeps it: a cue never splits.
    if (metrics.keepWithNext)
        xml += "<w:keepNext/><w:keepLines/>"_L1;
    xml += "<w:widowControl/>"_L1;
    // The right stop is the text width: page width 11906 less two side margins of 1080 is 9746. It
    // must change with the page size or margins in sectionPropertiesXML, or the second scene
    // number leaves the right margin.
    if (style == PrintStyle::scene)
        xml += "<w:tabs><w:tab w:val=\"left\" w:pos=\""_L1 + left
            + "\"/><w:tab w:val=\"right\" w:pos=\"9746\"/></w:tabs>"_L1;
    // With the "auto" rule the line value counts 240ths of a line, so 288 is 1.2 lines, while
    // before and after are in twips.
    xml += "<w:spacing w:before=\""_L1 + twips(metrics.spaceBefore) + "\" w:after=\""_L1 + twips(metrics.spaceAfter)
        + "\" w:line=\"288\" w:lineRule=\"auto\"/>"_L1;
    // The scene heading hangs back to the margin so its number sits left of the indent and the heading
    // starts at the first tab.
    if (style == PrintStyle::scene)
        xml += "<w:ind w:left=\""_L1 + left + "\" w:hanging=\""_L1 + left + "\"/>"_L1;
    else
        xml += "<w:ind w:left=\""_L1 + left + "\" w:right=\""_L1 + twips(metrics.rightIndent) + "\"/>"_L1;
    xml += "<w:jc w:val=\""_L1 + justification(metrics.alignment) + "\"/></w:pPr><w:rPr>"_L1;
    xml += fontsElement;
    if (metrics.bold)
        xml += "<w:b/><w:bCs/>"_L1;
    // Font sizes are in half-points: 12 points are written as 24, and 10.5 as 21.
    xml += "<w:sz w:val=\""_L1 + QString::number(std::lround(metrics.fontSize * 2)) + "\"/></w:rPr></w:style>"_L1;
    return xml;
}

QString sceneNumberText(int number)
{
    // Two digits are a minimum, not a limit: 7 gives "07" and 123 stays "123".
    return QString::asprintf("%02d", number);
}

}

QByteArray wordDocumentData(const QString& header, const QList<PrintParagraph>& cover,
                            const QList<PrintParagraph>& body)
{
    WordArchive archive;
    archive.addEntry(u"[Content_Types].xml"_s, contentTypesXml());
    archive.addEntry(u"_rels/.rels"_s, relationshipsXML({{u"doc"_s, u"officeDocument"_s, u"word/document.xml"_s}}));
    // Targets are relative to the folder of the part that owns the relationships, so "styles.xml"
    // here means word/styles.xml, while the package row above spells out the folder. The id "hdr"
    // is the one sectionPropertiesXML refers to.
    archive.addEntry(u"word/_rels/document.xml.rels"_s,
                     relationshipsXML({
                         {u"styles"_s, u"styles"_s, u"styles.xml"_s},
                         {u"hdr"_s, u"header"_s, u"header1.xml"_s},
                     }));
    archive.addEntry(u"word/styles.xml"_s, stylesXML());
    archive.addEntry(u"word/header1.xml"_s, headerXML(header));
    archive.addEntry(u"word/document.xml"_s, documentXML(cover, body));
    return archive.finishArchive();
}

QString xmlEscaped(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        const char16_t unit = character.unicode();
        // Pairs are tested first because the range test below leaves out 0xD800 to 0xDFFF: a half
        // that reaches it alone is dropped. The increment steps over the low half, so it isn't
        // examined again.
        if (character.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
            escaped += character;
            escaped += text[++index];
        } else if (unit == u'&') {
            escaped += "&amp;"_L1;
        } else if (unit == u'<') {
            escaped += "&lt;"_L1;
        } else if (unit == u'>') {
            escaped += "&gt;"_L1;
        } else if (unit == u'\t' || unit == u'\n' || unit == u'\r'
                   || (unit >= 0x20 && unit <= 0xD7FF) || (unit >= 0xE000 && unit <= 0xFFFD)) {
            escaped += character;
        }
    }
    return escaped;
}

// The two defaults go by file extension, and the overrides give the document, styles and header
// their own types. A new part that needs more than plain XML must get an override here.
QString contentTypesXml()
{
    return QString(declaration) + "<Types xmlns=\""_L1 + contentTypesNamespace + "\">\n"_L1
        + "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"_L1
        + "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"_L1
        + "<Override PartName=\"/word/document.xml\" "_L1
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"_L1
        + "<Override PartName=\"/word/styles.xml\" "_L1
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>\n"_L1
        + "<Override PartName=\"/word/header1.xml\" "_L1
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>\n"_L1
        + "</Types>"_L1;
}

QString relationshipsXML(const QList<Relationship>& rows)
{
    QString xml = QString(declaration) + "<Relationships xmlns=\""_L1 + packageRelationshipsNamespace + "\">"_L1;
    // A type of "header" becomes the relationships namespace followed by "/header". Values go into
    // attributes unescaped, so a row must hold no quotation marks, ampersands or angle brackets.
    for (const Relationship& row : rows)
        xml += "<Relationship Id=\""_L1 + row.id + "\" Type=\""_L1 + relationshipsNamespace + u'/' + row.type
            + "\" Target=\""_L1 + row.target + "\"/>"_L1;
    xml += "</Relationships>"_L1;
    return xml;
}

QString stylesXML()
{
    QString xml = QString(declaration) + "<w:styles xmlns:w=\""_L1 + mainNamespace + "\">"_L1;
    xml += "<w:docDefaults><w:rPrDefault><w:rPr>"_L1;
    xml += fontsElement;
    xml += "<w:sz w:val=\"24\"/><w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/></w:rPr></w:rPrDefault>"_L1
           "<w:pPrDefault/></w:docDefaults>"_L1;
    // Each print style is based on "Normal", so this default style must exist under exactly that
    // id.
    xml += "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"_L1
           "<w:pPr><w:widowControl/></w:pPr></w:style>"_L1;
    for (PrintStyle style : allPrintStyles)
        xml += styleXML(style);
    xml += "</w:styles>"_L1;
    return xml;
}

QString headerXML(const QString& header)
{
    // The stops are at the middle and the right edge of the 9746-twip text width, 4873 being its
    // half. The first tab centres the header text and the second sends the page number to the
    // right margin. The "1" inside the field is only the stored result, which Word replaces with
    // the real page number.
    return QString(declaration) + "<w:hdr xmlns:w=\""_L1 + mainNamespace + "\"><w:p>"_L1
        + "<w:pPr><w:tabs><w:tab w:val=\"center\" w:pos=\"4873\"/><w:tab w:val=\"right\" w:pos=\"9746\"/>"_L1
          "</w:tabs></w:pPr>"_L1
        + "<w:r><w:rPr><w:sz w:val=\"18\"/></w:rPr><w:tab/><w:t xml:space=\"preserve\">"_L1 + xmlEscaped(header)
        + "</w:t><w:tab/></w:r>"_L1
        + "<w:fldSimple w:instr=\" PAGE \"><w:r><w:rPr><w:sz w:val=\"18\"/></w:rPr><w:t>1</w:t></w:r></w:fldSimple>"_L1
        + "</w:p></w:hdr>"_L1;
}

QString runXML(const QString& text, bool bold)
{
    QString xml = u"<w:r>"_s;
    if (bold)
        xml += "<w:rPr><w:b/><w:bCs/></w:rPr>"_L1;
    // Escaping first is harmless to the split, since xmlEscaped keeps tabs and adds none. The
    // result needs a name of its own because the pieces below are views into it.
    const QString escaped = xmlEscaped(text);
    bool isFirstPiece = true;
    // Word wants tabs as elements, so one goes before each piece but the first. An "a" and a "b"
    // with a tab between them give text, tab, text; an empty run still gives one empty text
    // element.
    for (QStringView piece : QStringView(escaped).split(u'\t')) {
        if (!isFirstPiece)
            xml += "<w:tab/>"_L1;
        isFirstPiece = false;
        // Without "preserve", Word would drop spaces at the ends of a piece, and words in
        // neighbouring runs could join.
        xml += "<w:t xml:space=\"preserve\">"_L1;
        xml += piece;
        xml += "</w:t>"_L1;
    }
    xml += "</w:r>"_L1;
    return xml;
}

QString paragraphXML(const PrintParagraph& paragraph)
{
    QString xml = "<w:p><w:pPr><w:pStyle w:val=\""_L1 + printStyleRawValue(paragraph.style) + "\"/>"_L1;
    if (paragraph.startsPage)
        xml += "<w:pageBreakBefore/>"_L1;
    xml += "</w:pPr>"_L1;
    // Scene number 7 gives "07", a tab, the heading's runs, a tab and "07" again. The tabs land on
    // the two stops of the scene style, and passing false adds no direct bold, so the weight is
    // left to the style.
    if (paragraph.sceneNumber)
        xml += runXML(sceneNumberText(*paragraph.sceneNumber), false) + "<w:r><w:tab/></w:r>"_L1;
    for (const ManuscriptRun& run : paragraph.runs)
        xml += runXML(run.text, run.bold);
    if (paragraph.sceneNumber)
        xml += "<w:r><w:tab/></w:r>"_L1 + runXML(sceneNumberText(*paragraph.sceneNumber), false);
    xml += "</w:p>"_L1;
    return xml;
}

QString sectionPropertiesXML(bool withHeader)
{
    QString xml = u"<w:sectPr>"_s;
    // A section without a reference takes over the header of the section before it. The cover
    // comes first and has none to inherit, so leaving the reference out is enough to keep its
    // pages bare.
    if (withHeader)
        xml += "<w:headerReference w:type=\"default\" r:id=\"hdr\"/>"_L1;
    // A4 in twips, with the same margins on every page of the section.
    xml += "<w:type w:val=\"nextPage\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"_L1
           "<w:pgMar w:top=\"1440\" w:right=\"1080\" w:bottom=\"1440\" w:left=\"1080\" w:header=\"850\" "_L1
           "w:footer=\"990\" w:gutter=\"0\"/>"_L1;
    // Restarts the count, so the first body page is 1 however many pages the cover fills.
    if (withHeader)
        xml += "<w:pgNumType w:start=\"1\"/>"_L1;
    xml += "</w:sectPr>"_L1;
    return xml;
}

QString documentXML(const QList<PrintParagraph>& cover, const QList<PrintParagraph>& body)
{
    QString xml = QString(declaration) + "<w:document xmlns:w=\""_L1 + mainNamespace + "\" xmlns:r=\""_L1
        + relationshipsNamespace + "\"><w:body>"_L1;
    for (const PrintParagraph& paragraph : cover)
        xml += paragraphXML(paragraph);
    // The cover is a section of its own, so it carries neither the running header nor a page number.
    if (!cover.isEmpty() && !body.isEmpty())
        xml += "<w:p><w:pPr>"_L1 + sectionPropertiesXML(false) + "</w:pPr></w:p>"_L1;
    // The empty paragraph above closes the cover's section, because section properties inside a
    // paragraph end the section there. The last section's properties stand directly in the body
    // instead, as its final element.
    for (const PrintParagraph& paragraph : body)
        xml += paragraphXML(paragraph);
    // With nothing to print, one empty paragraph still gives Word a body it can open.
    if (cover.isEmpty() && body.isEmpty())
        xml += "<w:p/>"_L1;
    // With only a cover, the final section is the cover itself and goes without a header. A body
    // alone, or no paragraphs at all, gets the header.
    const bool isCoverOnly = !cover.isEmpty() && body.isEmpty();
    xml += sectionPropertiesXML(!isCoverOnly);
    xml += "</w:body></w:document>"_L1;
    return xml;
}

}
