#pragma once

#include "Kestrine/ManuscriptExport/PrintParagraph.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace Kestrine {

// Writes the print model as a Word ".docx" package: six WordprocessingML parts (content types, package
// and document relationships, styles, the running header, the document) stored in a WordArchive in that
// order. Every style metric comes from the print styles' layout, one paragraph style per print style, on
// A4 pages. The builders return each part's XML as one string; only texts from the manuscript (the
// running header and run texts) pass through xmlEscaped, everything else is fixed text.
namespace WordDocument {

// One row of a relationships part: the id, the relationship type's last word and the target part.
struct Relationship {
    QString id;
    QString type;
    QString target;
};

// The bytes of the package. Throws ManuscriptExportError tooLarge when a part or the archive passes the
// ZIP limits; nothing else fails.
QByteArray wordDocumentData(const QString& header, const QList<PrintParagraph>& cover,
                            const QList<PrintParagraph>& body);

// Escapes "&", "<" and ">" and drops every character XML 1.0 does not allow (control characters other
// than tab, line feed and carriage return, unpaired surrogates, U+FFFE and U+FFFF). Quotation marks stay:
// escaped text only ever stands in element content.
QString xmlEscaped(QStringView text);

QString contentTypesXml();
QString relationshipsXML(const QList<Relationship>& rows);
QString stylesXML();
QString headerXML(const QString& header);
QString runXML(const QString& text, bool bold);
QString paragraphXML(const PrintParagraph& paragraph);
QString sectionPropertiesXML(bool withHeader);
QString documentXML(const QList<PrintParagraph>& cover, const QList<PrintParagraph>& body);

}

}
