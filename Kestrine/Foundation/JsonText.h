#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

namespace Kestrine {

// JSON as the program stores it: compact, with every text read back exactly. Qt's reader drops a raw
// U+FEFF (EF BB BF) at the start of a string, so that character is always written escaped.
namespace JsonText {

QByteArray compact(const QJsonDocument& document);

// One JSON string literal, quotes included, escaped as `compact` escapes it.
QByteArray string(const QString& text);

}

}
