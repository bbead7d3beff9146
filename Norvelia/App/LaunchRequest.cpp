/*
 * Turns program arguments into files and links, and carries them between instances as a JSON
 * object with "files" and "urls". Paths are made absolute before sending, because the receiver may
 * run in another folder. Whether a file exists is not checked here.
 */
#include "Norvelia/App/LaunchRequest.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace Norvelia {

bool isNorveliaUrl(const QUrl& url)
{
    return url.scheme().compare("norvelia"_L1, Qt::CaseInsensitive) == 0;
}

LaunchRequest LaunchRequest::fromArguments(const QStringList& arguments, const QString& workingFolder)
{
    LaunchRequest request;
    const QDir folder(workingFolder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        const QUrl url(argument);
        if (isNorveliaUrl(url))
            request.urls.append(url);
        else if (url.isLocalFile())
            request.files.append(QDir::cleanPath(url.toLocalFile()));
        else if (!argument.contains("://"_L1))
            request.files.append(QDir::cleanPath(folder.absoluteFilePath(argument)));
    }
    return request;
}

QByteArray LaunchRequest::toJson() const
{
    QJsonArray links;
    for (const QUrl& url : urls)
        links.append(url.toString(QUrl::FullyEncoded));
    return QJsonDocument(QJsonObject {{u"files"_s, QJsonArray::fromStringList(files)}, {u"urls"_s, links}})
        .toJson(QJsonDocument::Compact);
}

std::optional<LaunchRequest> LaunchRequest::fromJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    LaunchRequest request;
    for (const QJsonValue& file : document.object().value(u"files"_s).toArray()) {
        // A bad entry is skipped without rejecting the rest, and an object lacking both keys gives
        // an empty request, not none.
        if (file.isString() && QDir::isAbsolutePath(file.toString()))
            request.files.append(file.toString());
    }
    for (const QJsonValue& link : document.object().value(u"urls"_s).toArray()) {
        // A value that is not a string reads as empty text, so its URL has no scheme and is
        // dropped below.
        const QUrl url(link.toString(), QUrl::StrictMode);
        if (isNorveliaUrl(url))
            request.urls.append(url);
    }
    return request;
}

}
