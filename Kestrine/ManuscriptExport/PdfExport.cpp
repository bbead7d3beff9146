/*
 * Renders manuscript text to a PDF held in memory: the text becomes a print model, the on-demand
 * writer module draws it, and the chunks it hands back are appended in order.
 */
#include "Kestrine/ManuscriptExport/ManuscriptExport.h"

#include "Kestrine/ManuscriptExport/ManuscriptExportError.h"
#include "Kestrine/ManuscriptExport/PdfWriterModule.h"

namespace Kestrine::ManuscriptExport {

QByteArray pdf(const QString& text)
{
    const PdfWriterModule::Table* writer = PdfWriterModule::table();
    if (!writer)
        throw ManuscriptExportError(ManuscriptExportError::Case::cannotCreatePDF, PdfWriterModule::loadFailure());
    QByteArray result;
    writer->render(buildPrintParagraphs(text), [&result](QByteArrayView bytes) {
        result.append(bytes);
        return true;
    });
    return result;
}

}
