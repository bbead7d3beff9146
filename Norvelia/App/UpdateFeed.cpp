/*
 * Decodes an update feed from JSON into one ReleaseSummary, whichever of two layouts it has.
 * parseUpdateFeed tries ownFeed and then releaseList; both read fields through the small helpers,
 * which throw FormMismatch when a field has the wrong type. That exception stays internal: the
 * first one means "try the other layout", and the second becomes an Error for the caller. Page
 * addresses pass through webAddress, which UpdateChecker also uses for the feed's own address.
 */
#include "Norvelia/App/UpdateFeed.h"

#include "Kestrine/Foundation/Error.h"
#include "Kestrine/Release/ReleaseVersion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// A record that does not have the fields of its form.
struct FormMismatch {};

// A missing key yields an undefined value, which is no string, so absence and a wrong type fail
// alike.
QString requiredText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        throw FormMismatch {};
    return value.toString();
}

bool requiredFlag(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        throw FormMismatch {};
    return value.toBool();
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key)
{
    // Missing and null both mean none, while an empty text is kept as a present value.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw FormMismatch {};
    return value.toString();
}

// A whole non-negative number, or a text of digits; anything else is no build and never a failure.
std::optional<qint64> lenientBuild(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // JSON numbers arrive as doubles: 12.0 gives 12, while 12.5 and -1 give none. The largest
        // qint64 rounds up to 2^63 as a double, which no longer fits, so the comparison must stay
        // strict for the cast below to be in range.
        if (number >= 0 && std::floor(number) == number && number < double(std::numeric_limits<qint64>::max()))
            return qint64(number);
        return std::nullopt;
    }
    if (value.isString())
        return ReleaseVersion::parseBuild(value.toString());
    return std::nullopt;
}

QString defaultTitle(const QString& version)
{
    return u"诺维澜笺 v"_s + version;
}

// An unusable page is no reason to refuse the release. The fallback may itself be empty, and then
// the release has no page.
std::optional<QUrl> pageOrFallback(const std::optional<QString>& page, const std::optional<QUrl>& fallbackPage)
{
    if (page) {
        if (std::optional<QUrl> address = webAddress(*page))
            return address;
    }
    return fallbackPage;
}

std::optional<ReleaseSummary> ownFeed(const QJsonDocument& document, const std::optional<QUrl>& fallbackPage)
{
    // An array stops here, which is what lets parseUpdateFeed go on to the release list.
    if (!document.isObject())
        throw FormMismatch {};
    const QJsonObject feed = document.object();
    const QString version = requiredText(feed, u"version"_s);
    const std::optional<QString> title = optionalText(feed, u"title"_s);
    const std::optional<QString> notes = optionalText(feed, u"notes"_s);
    const std::optional<QString> url = optionalText(feed, u"url"_s);
    // Only the version is needed: {"version": "1.4.0"} gives a release with empty notes, no build
    // and the default title.
    return ReleaseSummary {
        .version = ReleaseVersion::extractVersion(version),
        .build = lenientBuild(feed.value(u"build"_s)),
        .title = title.value_or(defaultTitle(version)),
        .notes = notes.value_or(QString()),
        .pageUrl = pageOrFallback(url, fallbackPage),
    };
}

struct ReleaseRecord {
    QString tagName;
    std::optional<QString> name;
    std::optional<QString> body;
    bool isDraft;
    bool isPrerelease;
    QString htmlUrl;
};

ReleaseRecord releaseRecord(const QJsonValue& value)
{
    if (!value.isObject())
        throw FormMismatch {};
    const QJsonObject object = value.toObject();
    return ReleaseRecord {
        .tagName = requiredText(object, u"tag_name"_s),
        .name = optionalText(object, u"name"_s),
        .body = optionalText(object, u"body"_s),
        .isDraft = requiredFlag(object, u"draft"_s),
        .isPrerelease = requiredFlag(object, u"prerelease"_s),
        .htmlUrl = requiredText(object, u"html_url"_s),
    };
}

std::optional<ReleaseSummary> releaseList(const QJsonDocument& document, const std::optional<QUrl>& fallbackPage)
{
    if (!document.isArray())
        throw FormMismatch {};
    QList<ReleaseRecord> eligible;
    for (const QJsonValue& value : document.array()) {
        // Each record is checked in full before drafts are skipped, so one malformed record, even
        // a draft, makes the whole list unreadable.
        ReleaseRecord record = releaseRecord(value);
        if (!record.isDraft && !record.isPrerelease)
            eligible.append(std::move(record));
    }
    if (eligible.isEmpty())
        return std::nullopt;
    // The feed's order decides, not the version numbers: the first eligible tag that contains one
    // of the two words wins, and without such a tag the first eligible release does. With the tags
    // tools-2.0 and Writer-1.4, the second is chosen.
    auto chosen = std::find_if(eligible.cbegin(), eligible.cend(), [](const ReleaseRecord& record) {
        const QString tag = record.tagName.toLower();
        return tag.contains(u"writer"_s) || tag.contains(u"澜笺"_s);
    });
    if (chosen == eligible.cend())
        chosen = eligible.cbegin();
    const QString version = ReleaseVersion::extractVersion(chosen->tagName);
    // An empty name is treated like a missing one and gives way to the default title. The build is
    // left empty, so the comparison with the running program has only the version from this form.
    return ReleaseSummary {
        .version = version,
        .build = std::nullopt,
        .title = chosen->name && !chosen->name->isEmpty() ? *chosen->name : defaultTitle(version),
        .notes = chosen->body.value_or(QString()),
        .pageUrl = pageOrFallback(chosen->htmlUrl, fallbackPage),
    };
}

Error undecodableFeed(const QString& reason)
{
    return Error(u"Norvelia.Update"_s, 0, u"更新信息无法识别："_s + reason);
}

}

std::optional<QUrl> webAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    // A relative text such as latest.json can be a valid URL, but it has no host and is refused
    // here. The scheme test below is still needed, because a file URL may name a host.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != "http"_L1 && scheme != "https"_L1)
        return std::nullopt;
    return url;
}

std::optional<ReleaseSummary> parseUpdateFeed(const QByteArray& body, const std::optional<QUrl>& fallbackPage)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw undecodableFeed(u"不是有效的 JSON（"_s + parseError.errorString() + u"）。"_s);
    try {
        // An object without a version fails here and again in releaseList, since it is no array,
        // and ends as the error below. An empty array passes the second attempt and answers none.
        return ownFeed(document, fallbackPage);
    } catch (const FormMismatch&) {
    }
    try {
        return releaseList(document, fallbackPage);
    } catch (const FormMismatch&) {
        throw undecodableFeed(u"既不是版本信息，也不是发布列表。"_s);
    }
}

}
