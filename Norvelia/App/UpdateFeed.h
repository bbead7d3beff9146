#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace Norvelia {

// The release a feed offers, whichever of its two forms the feed has.
struct ReleaseSummary {
    // Reduced to its numbers: the tag v1.4.0 gives 1.4.0.
    QString version;
    // Only the program's own feed carries a build.
    std::optional<qint64> build;
    QString title;
    QString notes;
    // Only http and https pages; none when the feed gives none and there is no fallback.
    std::optional<QUrl> pageUrl;

    bool operator==(const ReleaseSummary&) const = default;
};

// Reads an update feed: first as the program's own feed (one object with "version", "build", "title",
// "notes", "url"), and when that fails as a release list in the GitHub form (an array of releases with
// "tag_name", "name", "body", "draft", "prerelease", "html_url"), skipping drafts and pre-releases and
// preferring a tag that names the desktop writer. Required fields must be present with their type; an
// optional one may be missing or null but no other type. A page that is not an http or https address is
// replaced by the fallback page, so the feed can never make the program open anything else.
// Answers none for a release list with no eligible release; throws Kestrine::Error (domain
// "Norvelia.Update") when the body is neither form.
std::optional<ReleaseSummary> parseUpdateFeed(const QByteArray& body, const std::optional<QUrl>& fallbackPage);

// The address when it is a valid http or https URL; none otherwise.
std::optional<QUrl> webAddress(const QString& text);

}
