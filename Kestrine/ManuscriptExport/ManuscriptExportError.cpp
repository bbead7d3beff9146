#include "Kestrine/ManuscriptExport/ManuscriptExportError.h"

using namespace Qt::StringLiterals;

namespace Kestrine {

ManuscriptExportError::ManuscriptExportError(Case errorCase)
    : Error(u"ManuscriptExportError"_s, qint64(errorCase),
          errorCase == Case::tooLarge ? u"剧本超出了单个 Word 文件可以容纳的大小。"_s
                                      : u"系统未能创建 PDF。"_s)
    , exportErrorCase(errorCase)
{
}

}
