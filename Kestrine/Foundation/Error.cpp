#include "Kestrine/Foundation/Error.h"

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

// The failures an author meets when saving, in words the author can act on; others keep the system's text.
QString posixDescription(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return u"磁盘空间不足"_s;
    case EDQUOT:
        return u"已超出磁盘配额"_s;
    case EFBIG:
        return u"文件超出大小限制"_s;
    case EROFS:
        return u"磁盘是只读的"_s;
    case EACCES:
    case EPERM:
        return u"没有权限"_s;
    case EIO:
        return u"磁盘读写出错"_s;
    case ENOENT:
        return u"文件或文件夹不存在"_s;
    case ENOTDIR:
        return u"路径中有一项不是文件夹"_s;
    case EISDIR:
        return u"同名的文件夹已存在"_s;
    case ENAMETOOLONG:
        return u"文件名太长"_s;
    // Where a symbolic link is refused rather than followed.
    case ELOOP:
        return u"路径上是一个符号链接"_s;
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

}

Error::Error(QString domain, qint64 code, QString description)
    : errorDomain(std::move(domain))
    , errorCode(code)
    , errorDescription(std::move(description))
    , utf8Description(errorDescription.toUtf8())
{
}

Error Error::posix(int errorNumber, const QString& action)
{
    QString description = posixDescription(errorNumber);
    if (!action.isEmpty())
        description = action + u'：' + description;
    return Error(u"POSIX"_s, errorNumber, description);
}

}
