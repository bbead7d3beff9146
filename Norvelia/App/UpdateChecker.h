#pragma once

#include "Norvelia/App/UpdateFeed.h"
#include "Norvelia/Platform/Settings.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

namespace Kestrine {
class Error;
}

namespace Norvelia {

class ApplicationPrompter;

// Asks the release feed, once per request, whether a newer release than the running one exists, and tells
// the author. A silent check (at launch) speaks only of a newer release, and only offers it: no key answers
// the offer, a click on its first answer opens the page, and the check ends without waiting for the click.
// A check the author asked for ends in an alert whatever happens. One check at a time: a request while one
// is in flight (or while its alert is open) is dropped. The feed is outside input: only an http or https
// feed is asked, the body is read up to 1 MB, the HTTP status counts before the network error, and the
// alerts show its texts as plain text.
// The alerts open only after the reply has been handled, never from inside the network's own signal.
// Main thread only.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maxFeedBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds requestTimeout {10000};

    explicit UpdateChecker(std::shared_ptr<ApplicationPrompter> prompter, Settings settings = {},
        QObject* parent = nullptr);
    ~UpdateChecker() override;

    void check(bool userInitiated);
    bool isChecking() const { return isCheckInFlight; }

    static QString currentVersion();
    static QString currentBuild();
    // The feed: the author's "Norvelia.UpdateFeedURL" when it is an http or https address, else the
    // program's own; none when neither can be formed.
    std::optional<QUrl> feedUrl() const;
    static std::optional<QUrl> releasesPageUrl();

signals:
    // A check has ended and a new one may start.
    void checkFinished();

private:
    using Outcome = std::variant<std::optional<ReleaseSummary>, Kestrine::Error>;

    void finishRequest(QNetworkReply* reply, bool isTooLarge, bool userInitiated);
    static Outcome outcomeOf(QNetworkReply& reply, bool isTooLarge, const std::optional<QUrl>& fallbackPage);
    void present(const Outcome& outcome, bool userInitiated);
    void openReleasePage(const std::optional<QUrl>& page);

    const std::shared_ptr<ApplicationPrompter> prompter;
    const Settings settings;
    // Made by the first check, so that a launch does not wait for the network stack.
    QNetworkAccessManager* network = nullptr;
    bool isCheckInFlight = false;
};

}
