/*
 * Turns an export menu position into a format, and a format into its dialog texts, a proposed file
 * name and the exported bytes. Building and writing are separate steps: exportData works in
 * memory, and writeExportData takes the finished bytes, so a text that cannot be exported fails
 * before the target file is touched. A new format needs a case in both switches over ExportFormat
 * and a position in exportFormatAt.
 */
#include "Norvelia/Editor/ExportFormat.h"

#include "Kestrine/Files/AtomicWrite.h"
#include "Kestrine/ManuscriptExport/ManuscriptExport.h"
#include "Kestrine/Screenplay/ScriptIndex.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Norvelia {

std::optional<ExportFormat> exportFormatAt(int position)
{
    switch (position) {
    case 0:
        return ExportFormat::word;
    case 1:
        return ExportFormat::pdf;
    case 2:
        return ExportFormat::markdown;
    default:
        return std::nullopt;
    }
}

ExportFormatNames exportFormatNames(ExportFormat format)
{
    switch (format) {
    case ExportFormat::word:
        return {u"Word 正式稿…"_s, u"docx"_s};
    case ExportFormat::pdf:
        return {u"PDF 正式稿…"_s, u"pdf"_s};
    case ExportFormat::markdown:
        return {u"Markdown 正式稿…"_s, u"md"_s};
    }
    Q_UNREACHABLE();
}

QString proposedExportName(const QString& filePath, const QString& displayName, ExportFormat format)
{
    QString base;
    // Only the last suffix is cut: "draft.v2.md" exported as PDF proposes "draft.v2-正式稿.pdf".
    if (!filePath.isEmpty())
        base = QFileInfo(filePath).completeBaseName();
    else
        base = displayName.isEmpty() ? u"剧本"_s : displayName;
    return base + u"-正式稿."_s + exportFormatNames(format).extension;
}

QByteArray exportData(const QString& text, ExportFormat format)
{
    switch (format) {
    case ExportFormat::word:
        return Kestrine::ManuscriptExport::docx(text);
    case ExportFormat::pdf:
        return Kestrine::ManuscriptExport::pdf(text);
    case ExportFormat::markdown:
        // The index is built from the same text that it then cleans; the two arguments must stay
        // the same string.
        return Kestrine::ScriptIndex(text).cleanMarkdown(text).toUtf8();
    }
    Q_UNREACHABLE();
}

void writeExportData(const QByteArray& bytes, const QString& path)
{
    Kestrine::AtomicWrite::replaceFile(path, bytes, {.temporaryPrefix = u".norvelia-export-"_s});
}

}
