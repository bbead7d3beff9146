#pragma once

#include "Kestrine/ManuscriptExport/PrintParagraph.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace Kestrine {

// What both exports print: the running header of the body pages (possibly empty), the paragraphs of the
// cover page and the paragraphs of the script body (either list possibly empty).
struct PrintModel {
    QString header;
    QList<PrintParagraph> cover;
    QList<PrintParagraph> body;

    friend bool operator==(const PrintModel&, const PrintModel&) = default;
};

namespace ManuscriptExport {

// Builds the print model of a manuscript: the running header and the cover from the front matter, the
// body from the script lines (notes, front matter and blank lines left out; a line that holds only its
// marker prints no words). Never fails.
PrintModel buildPrintParagraphs(const QString& text);

// Splits a paragraph's text at "**bold**" pairs into plain and bold runs; a text without a complete pair
// is one plain run, asterisks kept. Never fails.
QList<ManuscriptRun> parseBoldRuns(const QString& text);

}

}
