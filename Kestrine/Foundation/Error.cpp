#include "Foundation/Error.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace Kestrine {

Error::Error(QString domain, qint64 code, QString description)
    : errorDomain(std::move(domain))
    , errorCode(code)
    , errorDescription(std::move(description))
    , utf8Description(errorDescription.toUtf8())
{
}

Error Error::posix(int errorNumber, const QString& action)
{
    QString description = QString::fromLocal8Bit(std::strerror(errorNumber));
    if (!action.isEmpty())
        description = action + u": "_s + description;
    return Error(u"POSIX"_s, errorNumber, description);
}

}
