#include "Kestrine/Foundation/Error.h"

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

// The failures an author meets, in words the author can act on; any other is named in Chinese with the
// system's text beside it.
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
    // A file mounted in place of the manuscript, as containers mount single files.
    case EBUSY:
        return u"文件正被系统占用"_s;
    case EXDEV:
        return u"不能在不同的磁盘或挂载点之间移动文件"_s;
    case ETXTBSY:
        return u"文件正被一个运行中的程序使用"_s;
    // The name leads to another file than the one examined, or a network file system lost the file.
    case ESTALE:
        return u"文件已被换成另一个文件，或已不可用"_s;
    case EEXIST:
        return u"同名的文件已存在"_s;
    case EOPNOTSUPP:
        return u"这个文件系统不支持这项操作"_s;
    case EMLINK:
        return u"链接太多"_s;
    case ENXIO:
    case ENODEV:
        return u"设备不存在"_s;
    case EMFILE:
    case ENFILE:
        return u"打开的文件太多"_s;
    case ENOMEM:
        return u"内存不足"_s;
    case ETIMEDOUT:
        return u"连接超时"_s;
    case EAGAIN:
        return u"资源暂时不可用"_s;
    case EINTR:
        return u"操作被中断"_s;
    case EINVAL:
        return u"参数无效"_s;
    case E2BIG:
    case ERANGE:
        return u"数据太大"_s;
    case ENOTEMPTY:
        return u"文件夹不是空的"_s;
    // Whatever else the system reports keeps its own words, which help whoever the author asks.
    default:
        return u"系统错误（%1）"_s.arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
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
