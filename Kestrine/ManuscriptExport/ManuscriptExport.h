#pragma once

#include <QByteArray>
#include <QString>

namespace Kestrine {

// The formal exports of a manuscript. Each takes the whole manuscript text and returns the bytes of the
// file to write; both are pure functions of the text and may be called from any thread.
namespace ManuscriptExport {

// An A4 PDF of the manuscript. Throws ManuscriptExportError (cannotCreatePDF) when the PDF cannot be
// written; never tooLarge.
QByteArray pdf(const QString& text);

// A Word ".docx" package of the manuscript. Throws ManuscriptExportError (tooLarge) when a part or the
// package passes the size limits of the archive format.
QByteArray docx(const QString& text);

}

}
