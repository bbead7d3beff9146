/*
 * Builds the error from its case alone, which supplies both the numeric code and the text shown.
 */
#include "Norvelia/Library/LibraryError.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

QString libraryErrorDescription(LibraryError::Case errorCase)
{
    switch (errorCase) {
    case LibraryError::Case::unavailable:
        return u"无法访问这个文件夹。请检查磁盘或重新选择文件夹。"_s;
    case LibraryError::Case::notLocal:
        return u"请选择已下载到本机的文件夹。"_s;
    case LibraryError::Case::notFolder:
        return u"请选择普通文件夹。"_s;
    case LibraryError::Case::outsideRoot:
        return u"这个项目已移出所选文件夹。"_s;
    }
    return {};
}

}

// The code follows declaration order, from unavailable as 0 to outsideRoot as 3, so reordering the
// cases changes the codes.
LibraryError::LibraryError(Case errorCase)
    : Error(u"LibraryError"_s, qint64(errorCase), libraryErrorDescription(errorCase))
    , libraryErrorCase(errorCase)
{
}

}
