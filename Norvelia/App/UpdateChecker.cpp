/*
 * Fetches the update feed, turns the reply into either a release, no release or an error, and
 * shows the result. Control runs from check through finishRequest and outcomeOf to present, with a
 * queued call before present and another after it. isCheckInFlight spans that whole path, so it is
 * still set while an alert waits for its answer. userInitiated travels along unchanged and decides
 * in present whether errors and an up-to-date answer are shown or dropped.
 */
#include "Norvelia/App/UpdateChecker.h"

#include "Kestrine/Foundation/Error.h"
#include "Kestrine/Release/ApplicationInfo.h"
#include "Kestrine/Release/ReleaseVersion.h"
#include "Norvelia/App/ApplicationPrompter.h"
#include "Norvelia/App/UpdateAlerts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// Errors that parseUpdateFeed throws carry this same domain, so a failed check reads alike
// wherever the feed was refused.
const QString updateDomain = u"Norvelia.Update"_s;

UpdateAlerts::RunningVersion runningVersion()
{
    return {UpdateChecker::currentVersion(), UpdateChecker::currentBuild()};
}

Error statusError(int status)
{
    // The HTTP status becomes the error's code; 404 gets its own text, since it means that no
    // public release was found rather than that the server failed.
    return Error(updateDomain, status,
        status == 404 ? u"暂未检测到公开的在线发布版本（私有仓库需发布公开 Release 或配置更新源）。"_s
                      : u"服务器返回状态码 "_s + QString::number(status) + u"。"_s);
}

}

UpdateChecker::UpdateChecker(std::shared_ptr<ApplicationPrompter> prompter, Settings settings, QObject* parent)
    : QObject(parent)
    , prompter(std::move(prompter))
    , settings(std::move(settings))
{
}

UpdateChecker::~UpdateChecker() = default;

QString UpdateChecker::currentVersion()
{
    return ApplicationInfo::version();
}

QString UpdateChecker::currentBuild()
{
    return ApplicationInfo::build();
}

std::optional<QUrl> UpdateChecker::feedUrl() const
{
    // A chosen address that webAddress refuses is passed over silently, and the built-in feed is
    // asked instead.
    if (const std::optional<QString> chosen = settings.text(Settings::updateFeedUrlKey)) {
        if (std::optional<QUrl> address = webAddress(chosen->trimmed()))
            return address;
    }
    return webAddress(u"https://raw.githubusercontent.com/velmora/norvelia-releases/main/latest.json"_s);
}

std::optional<QUrl> UpdateChecker::releasesPageUrl()
{
    return webAddress(u"https://github.com/velmora/norvelia-releases"_s);
}

void UpdateChecker::check(bool userInitiated)
{
    if (isCheckInFlight)
        return;
    const std::optional<QUrl> feed = feedUrl();
    if (!feed)
        return;
    // Set only once a feed is known: the return above emits no checkFinished, so a flag set
    // earlier would block every later check.
    isCheckInFlight = true;

    QNetworkRequest request(*feed);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(requestTimeout.count()));
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("User-Agent", "Norvelia-Linux");
    if (!network)
        network = new QNetworkAccessManager(this);
    QNetworkReply* reply = network->get(request);

    // A feed is small: an announced or received body over the cap stops the request.
    auto isTooLarge = std::make_shared<bool>(false);
    // The total is -1 while the server has announced no length, so the received count has to be
    // tested as well. The flag is set before abort because abort emits finished at once, and that
    // handler reads the flag to tell this stop from a network failure. Both handlers share it
    // through the shared_ptr, as check has returned by then.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, isTooLarge](qint64 received, qint64 total) {
        if (!*isTooLarge && (received > maxFeedBytes || total > maxFeedBytes)) {
            *isTooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this,
        [this, reply, isTooLarge, userInitiated] { finishRequest(reply, *isTooLarge, userInitiated); });
}

void UpdateChecker::finishRequest(QNetworkReply* reply, bool isTooLarge, bool userInitiated)
{
    // Deletion is only scheduled here, since this runs inside the reply's own signal; the reply
    // can still be read below.
    reply->deleteLater();
    const Outcome outcome = outcomeOf(*reply, isTooLarge, releasesPageUrl());
    // The alerts run their own event loop: not inside the reply's signal.
    QMetaObject::invokeMethod(
        this, [this, outcome, userInitiated] { present(outcome, userInitiated); }, Qt::QueuedConnection);
}

UpdateChecker::Outcome UpdateChecker::outcomeOf(
    QNetworkReply& reply, bool isTooLarge, const std::optional<QUrl>& fallbackPage)
{
    // One byte more than the cap is asked for: 1048577 bytes show that the body is too large,
    // while a body of exactly 1048576 passes.
    const QByteArray body = isTooLarge ? QByteArray() : reply.read(maxFeedBytes + 1);
    if (isTooLarge || body.size() > maxFeedBytes)
        return Error(updateDomain, 0, u"更新信息超过 1 MB，已停止读取。"_s);
    // A 404 reply also carries a network error, so testing the status first keeps the more precise
    // message.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return statusError(status.toInt());
    if (reply.error() != QNetworkReply::NoError)
        return Error(u"QNetworkReply"_s, reply.error(), u"无法连接更新服务器："_s + reply.errorString());
    if (!status.isValid())
        return Error(u"QNetworkReply"_s, QNetworkReply::ProtocolFailure, u"服务器的回应不是有效的 HTTP 回应。"_s);
    // A parse failure becomes a value here, because the outcome crosses a queued call that an
    // exception could not.
    try {
        return parseUpdateFeed(body, fallbackPage);
    } catch (const Error& error) {
        return error;
    }
}

void UpdateChecker::present(const Outcome& outcome, bool userInitiated)
{
    if (const auto* error = std::get_if<Error>(&outcome)) {
        if (userInitiated
            && prompter->runAlert(UpdateAlerts::checkFailed(error->description(), runningVersion())) == 0)
            openReleasePage(std::nullopt);
    } else {
        const std::optional<ReleaseSummary>& release = std::get<std::optional<ReleaseSummary>>(outcome);
        // An empty release, from a list without an eligible entry, counts as not newer and so
        // leads to the up-to-date alert.
        const bool isNewer = release
            && ReleaseVersion::isNewer(
                release->version, release->build, currentVersion(), ReleaseVersion::parseBuild(currentBuild()));
        if (isNewer) {
            const ApplicationAlert alert = UpdateAlerts::updateAvailable(*release, runningVersion());
            // Copied because the offer's answer may come after the outcome is gone; the QPointer
            // below covers the checker in the same way.
            const std::optional<QUrl> page = release->pageUrl;
            if (userInitiated) {
                if (prompter->runAlert(alert) == 0)
                    openReleasePage(page);
            } else {
                // The author may be typing: the offer takes no key, and the check does not wait for its click.
                prompter->offerAlert(alert, [checker = QPointer(this), page](int answer) {
                    if (checker && answer == 0)
                        checker->openReleasePage(page);
                });
            }
        } else if (userInitiated) {
            prompter->runAlert(UpdateAlerts::upToDate(runningVersion()));
        }
    }
    // The flag is cleared before the signal, so a receiver can start the next check at once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            isCheckInFlight = false;
            emit checkFinished();
        },
        Qt::QueuedConnection);
}

void UpdateChecker::openReleasePage(const std::optional<QUrl>& page)
{
    // A release without a page, like a failed check, leads to the general releases page.
    if (const std::optional<QUrl> address = page ? page : releasesPageUrl())
        prompter->openUrl(*address);
}

}
