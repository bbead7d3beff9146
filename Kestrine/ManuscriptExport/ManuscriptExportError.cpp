/*
 * Builds the export error by turning its case into a code and a Chinese sentence, both handed to
 * the Error base.
 */
#include "Kestrine/ManuscriptExport/ManuscriptExportError.h"

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

QString exportErrorDescription(ManuscriptExportError::Case errorCase, const QString& detail)
{
    // A detail given with tooLarge is ignored; only the PDF sentence includes one.
    if (errorCase == ManuscriptExportError::Case::tooLarge)
        return u"剧本超出了单个 Word 文件可以容纳的大小。"_s;
    return detail.isEmpty() ? u"系统未能创建 PDF。"_s : u"未能创建 PDF："_s + detail + u"。"_s;
}

}

ManuscriptExportError::ManuscriptExportError(Case errorCase, const QString& detail)
    : Error(u"ManuscriptExportError"_s, qint64(errorCase), exportErrorDescription(errorCase, detail))
    , exportErrorCase(errorCase)
{
}

}
