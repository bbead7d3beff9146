#include "Kestrine/Foundation/JsonText.h"

#include <QJsonArray>

namespace Kestrine::JsonText {

namespace {

// Outside string values compact JSON is ASCII, and EF is always the lead byte of a three-byte sequence,
// so every EF BB BF in the output is a U+FEFF inside a string.
QByteArray escapingByteOrderMarks(QByteArray json)
{
    return json.replace("\xEF\xBB\xBF", "\\ufeff");
}

}

QByteArray compact(const QJsonDocument& document)
{
    return escapingByteOrderMarks(document.toJson(QJsonDocument::Compact));
}

QByteArray string(const QString& text)
{
    const QByteArray array = compact(QJsonDocument(QJsonArray {text}));
    return array.mid(1, array.size() - 2);
}

}
