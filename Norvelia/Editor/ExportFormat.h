#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Norvelia {

// The formal copies a manuscript can be exported as, in the order of the export menu.
enum class ExportFormat { word, pdf, markdown };

// The format of an export menu item's position (0 Word, 1 PDF, 2 Markdown); none for any other.
std::optional<ExportFormat> exportFormatAt(int position);

struct ExportFormatNames {
    // The save dialog's title and the export menu item's text ("PDF 正式稿…").
    QString panelTitle;
    // Without its dot ("pdf").
    QString extension;
};
ExportFormatNames exportFormatNames(ExportFormat format);

// The name the save dialog proposes: the manuscript file's name without its extension, or for an untitled
// manuscript its display name ("剧本" when it has none), then "-正式稿." and the extension.
QString proposedExportName(const QString& filePath, const QString& displayName, ExportFormat format);

// The bytes of the export of the manuscript text. Markdown is the text without note lines and bold markers,
// as UTF-8 without a byte-order mark. Throws Kestrine::ManuscriptExportError when Word or PDF cannot be made.
// Any thread.
QByteArray exportData(const QString& text, ExportFormat format);

// Replaces the file at the path with the bytes in one step, so a failed export leaves an existing file as it
// was. Throws Kestrine::Error. Any thread.
void writeExportData(const QByteArray& bytes, const QString& path);

}
