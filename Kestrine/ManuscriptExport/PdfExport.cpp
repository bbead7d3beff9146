#include "ManuscriptExport/ManuscriptExport.h"

#include "ManuscriptExport/ManuscriptPDF.h"

namespace Kestrine::ManuscriptExport {

QByteArray pdf(const QString& text)
{
    QByteArray result;
    ManuscriptPDF writer([&result](QByteArrayView bytes) {
        result.append(bytes);
        return true;
    });
    writer.render(buildPrintParagraphs(text));
    return result;
}

}
