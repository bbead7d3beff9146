/*
 * Converts the list of saved roots to JSON bytes and back. Decoding is all or nothing: one bad
 * record rejects the whole list, so a caller never receives a shortened one. An empty array is
 * valid and gives an empty list, which differs from no result.
 */
#include "Norvelia/Library/LibrarySavedRoot.h"

#include "Kestrine/Drafts/UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace Norvelia {

QByteArray LibrarySavedRoot::encoded(const QList<LibrarySavedRoot>& roots)
{
    QJsonArray array;
    for (const LibrarySavedRoot& root : roots) {
        array.append(QJsonObject {
            {u"id"_s, Kestrine::UuidText::upperCase(root.id)},
            {u"bookmark"_s, QString::fromLatin1(root.bookmark.toBase64())},
            {u"lastPath"_s, root.lastPath},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<LibrarySavedRoot>> LibrarySavedRoot::decoded(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<LibrarySavedRoot> roots;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(u"id"_s);
        const QJsonValue bookmark = object.value(u"bookmark"_s);
        const QJsonValue lastPath = object.value(u"lastPath"_s);
        // An array element that is not an object becomes an empty object above; its fields are
        // then undefined and fail this test, as missing fields do.
        if (!id.isString() || !bookmark.isString() || !lastPath.isString())
            return std::nullopt;
        const std::optional<QUuid> uuid = Kestrine::UuidText::parse(id.toString());
        // The strict option makes a character outside the Base64 alphabet an error; the default
        // decoding would skip it and return altered bytes.
        const QByteArray::FromBase64Result bytes =
            QByteArray::fromBase64Encoding(bookmark.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!uuid || !bytes)
            return std::nullopt;
        roots.append({*uuid, *bytes, lastPath.toString()});
    }
    return roots;
}

}
