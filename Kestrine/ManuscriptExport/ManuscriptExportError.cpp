#include "ManuscriptExport/ManuscriptExportError.h"

ManuscriptExportError::ManuscriptExportError(Case errorCase)
    : Error(QStringLiteral("ManuscriptExportError"), qint64(errorCase),
          errorCase == Case::tooLarge ? QStringLiteral("剧本超出了单个 Word 文件可以容纳的大小。")
                                      : QStringLiteral("系统未能创建 PDF。"))
    , exportErrorCase(errorCase)
{
}
