#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Norvelia {

// What a launch asks for: manuscript files to open (absolute paths) and "norvelia:" links. A second launch
// hands it to the running instance, which treats it as its own.
struct LaunchRequest {
    QStringList files;
    QList<QUrl> urls;

    // The program's arguments: "norvelia:" links (any letter case), "file:" URLs and paths, relative ones
    // taken from the working folder. Links of other schemes are left out.
    static LaunchRequest fromArguments(const QStringList& arguments, const QString& workingFolder);

    // The form sent between instances; none for bytes that are not a request.
    QByteArray toJson() const;
    static std::optional<LaunchRequest> fromJson(const QByteArray& json);

    bool isEmpty() const { return files.isEmpty() && urls.isEmpty(); }
    bool operator==(const LaunchRequest&) const = default;
};

// The link belongs to the program: its scheme is "norvelia" in any letter case.
bool isNorveliaUrl(const QUrl& url);

}
