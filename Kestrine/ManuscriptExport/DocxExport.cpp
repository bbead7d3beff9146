#include "Kestrine/ManuscriptExport/ManuscriptExport.h"

#include "Kestrine/ManuscriptExport/PrintModel.h"
#include "Kestrine/ManuscriptExport/WordDocument.h"

namespace Kestrine {

// The Word entry point of the export namespace: the same print model as the PDF, written as a package.
QByteArray ManuscriptExport::docx(const QString& text)
{
    const PrintModel model = buildPrintParagraphs(text);
    return WordDocument::wordDocumentData(model.header, model.cover, model.body);
}

}
