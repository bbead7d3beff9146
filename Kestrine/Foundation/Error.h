#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace Kestrine {

// An error that reaches the author: a domain, a code and a Chinese description shown unchanged.
// Enumerated errors use their type name as the domain and the case's position (from 0) as the code;
// failed POSIX calls use the domain "POSIX" with errno as the code.
class Error : public std::exception {
public:
    Error(QString domain, qint64 code, QString description);

    // A failed POSIX call: "<action>：<what went wrong>", or only the latter without an action. What went
    // wrong is in Chinese: the failures an author meets (a full disk, a size limit, a read-only disk, missing
    // permission, a quota, a disk error, a missing or misnamed path, a busy or mounted file…) in words of
    // their own, the rest as "系统错误（<the system's words>）".
    static Error posix(int errorNumber, const QString& action = {});

    const QString& domain() const { return errorDomain; }
    qint64 code() const { return errorCode; }
    const QString& description() const { return errorDescription; }
    const char* what() const noexcept override { return utf8Description.constData(); }

private:
    QString errorDomain;
    qint64 errorCode;
    QString errorDescription;
    QByteArray utf8Description;
};

}
