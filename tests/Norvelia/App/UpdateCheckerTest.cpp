/*
 * Runs update checks against a local HTTP server, and calls the feed reading and the note
 * shortening directly. The fixture stores the server's address in the settings, starts a check,
 * waits for it to finish, then reads what the prompter recorded: alerts, offers and opened pages.
 * A test sets the status and body before starting a check, because the server looks them up when
 * it answers. Records add up over the checks of one test unless the test clears them, and several
 * expected counts rely on that.
 */
#include "AppTestSupport.h"
#include "Kestrine/Release/ApplicationInfo.h"
#include "Norvelia/App/UpdateAlerts.h"
#include "Norvelia/App/UpdateChecker.h"
#include "Norvelia/App/UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace AppTestSupport;

namespace {

// An HTTP server on 127.0.0.1 that answers every request with one status and body, and notes the requests.
class FeedServer {
public:
    FeedServer()
    {
        // Port 0 lets the system choose a free port, so feed() can give the address only after
        // this call.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // One newConnection signal may stand for several waiting connections, so the loop
            // takes them until none is left.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    received += socket->readAll();
                    // A request may arrive in pieces. The blank line ends the headers, and nothing
                    // is answered before it; a request body is not expected.
                    if (!received.contains("\r\n\r\n"))
                        return;
                    requests.append(received);
                    received.clear();
                    // The length is counted in bytes from the body as it is now, so a test may
                    // change status and body between two checks.
                    socket->write("HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Qt sends the data still waiting to be written before it closes the
                    // connection; the disconnected signal then deletes the socket.
                    socket->disconnectFromHost();
                });
            }
        });
    }

    QString feed() const { return u"http://127.0.0.1:%1/latest.json"_s.arg(server.serverPort()); }

    int status = 200;
    QByteArray body;
    QList<QByteArray> requests;

private:
    QTcpServer server;
    // Shared by the connections, not kept per socket, so requests must come one after another or
    // their bytes would mix.
    QByteArray received;
};

// Expected texts are built from the running version and build, so they need no edit when these
// change, as long as they stay below the 99.0.0 and build 999 used as newer ones.
const QString running = ApplicationInfo::version();
const QString runningBuild = ApplicationInfo::build();

class UpdateCheckerTest : public testing::Test {
protected:
    // The checker already exists when this runs, so these tests rely on it reading the feed
    // address from the settings at the time of use.
    void SetUp() override { settings.setText(Settings::updateFeedUrlKey, server.feed()); }

    // Runs one check to its end.
    void checkAndWait(bool userInitiated)
    {
        // The spy must be connected before the check starts. Its wait counts only signals that
        // come while it waits, so a check that ended inside check() would time out here. A failed
        // assertion leaves this helper but not the calling test.
        QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
        checker.check(userInitiated);
        ASSERT_TRUE(finished.wait(20000));
    }

    // Members are built in this order and destroyed in reverse: the settings need the folder's
    // path, and the checker needs the prompter and settings, so it comes last and goes first.
    QTemporaryDir folder {TestEnvironment::homePath() + u"/update-XXXXXX"_s};
    Settings settings = Settings::inFile(folder.filePath(u"settings.ini"_s));
    FeedServer server;
    std::shared_ptr<RecordingPrompter> prompter = std::make_shared<RecordingPrompter>();
    UpdateChecker checker {prompter, settings};
};

// The author who asked gets an alert; at launch the release is only offered, and no key but only a click on
// its first answer opens the page, which the check does not wait for.
TEST_F(UpdateCheckerTest, ANewerReleaseIsShownAndItsPageOpenedOnTheFirstAnswer)
{
    server.body = R"({"version":"v99.0.0","title":"诺维澜笺 99","notes":"  新功能  ","url":"https://example.com/get"})";
    // The feed's title becomes the headline and the spaces around the notes are trimmed. The feed
    // names no build, so neither version is shown with one.
    const ApplicationAlert expected {u"发现新版本：诺维澜笺 99"_s,
        u"当前版本：v"_s + running + u" → 最新版本：v99.0.0\n\n新功能"_s, {u"前往下载更新"_s, u"稍后"_s}};
    const QList<QUrl> page {QUrl(u"https://example.com/get"_s)};
    const struct {
        const char* name;
        bool userInitiated;
    } rows[] = {{"asked for from the menu", true}, {"silent at launch", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        *prompter = {};
        // Answers are button indexes: 0 is the download button and 1 is the later button. This
        // must follow the reset above, which would wipe it.
        prompter->alertAnswers = {0};
        server.requests.clear();
        checkAndWait(row.userInitiated);
        EXPECT_FALSE(checker.isChecking());
        if (row.userInitiated) {
            EXPECT_EQ(prompter->alerts, QList {expected});
            EXPECT_TRUE(prompter->offers.isEmpty());
        } else {
            EXPECT_TRUE(prompter->alerts.isEmpty());
            ASSERT_EQ(prompter->offers.size(), 1);
            EXPECT_EQ(prompter->offers.constFirst().alert, expected);
            EXPECT_TRUE(prompter->openedUrls.isEmpty());
            // The offer is answered by hand after the check has ended: 1 leaves the list of opened
            // pages empty, then 0 adds the page.
            prompter->offers.constFirst().answered(1);
            EXPECT_TRUE(prompter->openedUrls.isEmpty());
            prompter->offers.constFirst().answered(0);
        }
        EXPECT_EQ(prompter->openedUrls, page);
        ASSERT_EQ(server.requests.size(), 1);
        // HTTP header names may be sent in any case, so the request is lowered before it is
        // compared.
        const QByteArray request = server.requests.constFirst().toLower();
        EXPECT_TRUE(request.startsWith("get /latest.json "));
        EXPECT_TRUE(request.contains("user-agent: norvelia-linux\r\n"));
        EXPECT_TRUE(request.contains("accept: application/vnd.github+json\r\n"));
    }
}

TEST_F(UpdateCheckerTest, TheSameVersionWithAHigherBuildShowsBothBuilds)
{
    // The versions are equal, so build 999 alone makes the release newer, and both builds appear
    // to tell the two apart. Without a title and notes in the feed, the default headline and a
    // fixed sentence stand in.
    server.body = QJsonDocument(QJsonObject {{u"version"_s, running}, {u"build"_s, u"999"_s}}).toJson();
    checkAndWait(false);
    ASSERT_EQ(prompter->offers.size(), 1);
    const ApplicationAlert& alert = prompter->offers.constFirst().alert;
    EXPECT_EQ(alert.message, u"发现新版本：诺维澜笺 v"_s + running);
    EXPECT_EQ(alert.informativeText,
        u"当前版本：v"_s + running + u"（Build "_s + runningBuild + u"） → 最新版本：v"_s + running
            + u"（Build 999）\n\n请前往发布页获取最新版桌面安装包。"_s);
}

TEST_F(UpdateCheckerTest, UpToDateSpeaksOnlyWhenAsked)
{
    server.body = QJsonDocument(QJsonObject {{u"version"_s, running}}).toJson();
    checkAndWait(false);
    EXPECT_TRUE(prompter->alerts.isEmpty());
    checkAndWait(true);
    ASSERT_EQ(prompter->alerts.size(), 1);
    EXPECT_EQ(prompter->alerts.constFirst(),
        (ApplicationAlert {u"当前已是最新版本"_s,
            u"诺维澜笺 v"_s + running + u"（Build "_s + runningBuild + u"）已是最新桌面版。"_s, {u"好"_s}}));
}

TEST_F(UpdateCheckerTest, FailuresAreShownOnlyToTheAuthorWhoAsked)
{
    // An empty description means that the end of the text is not checked. The server error carries
    // a valid, newer version in its body, which shows that the status decides before the body is
    // read. The last body is one byte over the cap.
    const struct {
        const char* name;
        int status;
        QByteArray body;
        QString description;
    } rows[] = {
        {"not found", 404, "{}", u"暂未检测到公开的在线发布版本（私有仓库需发布公开 Release 或配置更新源）。"_s},
        {"server error", 500, R"({"version":"99.0"})", u"服务器返回状态码 500。"_s},
        {"not modified", 304, "", u"服务器返回状态码 304。"_s},
        {"neither form", 200, R"({"tag_name":"v9","draft":false,"prerelease":false,"html_url":"https://x.org"})",
            u"更新信息无法识别：既不是版本信息，也不是发布列表。"_s},
        {"not json", 200, "<html>", {}},
        {"over the cap", 200, QByteArray(UpdateChecker::maxFeedBytes + 1, ' '), u"更新信息超过 1 MB，已停止读取。"_s},
    };
    for (const auto& row : rows) {
        server.status = row.status;
        server.body = row.body;
        // Opened pages are deliberately not cleared here, since their total is checked after the
        // loop.
        prompter->alerts.clear();
        checkAndWait(false);
        EXPECT_TRUE(prompter->alerts.isEmpty()) << row.name << ": a silent check shows no failure";
        // Button 0 opens the releases page, so each row adds one opened page through its asked
        // check.
        prompter->alertAnswers = {0};
        checkAndWait(true);
        ASSERT_EQ(prompter->alerts.size(), 1) << row.name;
        const ApplicationAlert& alert = prompter->alerts.constFirst();
        EXPECT_EQ(alert.message, u"未能自动检测在线更新"_s) << row.name;
        EXPECT_EQ(alert.buttons, (QStringList {u"打开 GitHub 发布页"_s, u"关闭"_s})) << row.name;
        EXPECT_TRUE(alert.informativeText.startsWith(
            u"当前版本：v"_s + running + u"（Build "_s + runningBuild + u"）\n\n"_s))
            << row.name;
        if (!row.description.isEmpty()) {
            EXPECT_TRUE(alert.informativeText.endsWith(row.description)) << row.name;
        }
    }
    // Six rows give six opened pages; a silent check that opened one would raise the count.
    EXPECT_EQ(prompter->openedUrls.size(), std::size(rows));
    EXPECT_EQ(prompter->openedUrls.constFirst(), UpdateChecker::releasesPageUrl());
}

TEST_F(UpdateCheckerTest, ATransportFailureIsShownWithItsReason)
{
    // Replaces the address from SetUp with a local port where no server is expected, so the
    // connection fails before there is any HTTP status.
    settings.setText(Settings::updateFeedUrlKey, u"http://127.0.0.1:1/latest.json"_s);
    checkAndWait(true);
    ASSERT_EQ(prompter->alerts.size(), 1);
    EXPECT_THAT(prompter->alerts.constFirst().informativeText.toStdString(), testing::HasSubstr("无法连接更新服务器"));
}

TEST_F(UpdateCheckerTest, OneCheckAtATime)
{
    server.body = QJsonDocument(QJsonObject {{u"version"_s, running}}).toJson();
    QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
    // A request while the alert of the first is open is dropped too.
    prompter->whenAlerted = [this] { checker.check(true); };
    checker.check(true);
    // Comes while the first check still waits for its answer, so it is dropped rather than queued:
    // one request and one alert remain.
    checker.check(true);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(prompter->alerts.size(), 1);
    // The hook is removed so that the last check is a plain one; the request count then goes from
    // 1 to 2.
    prompter->whenAlerted = {};
    checkAndWait(true);
    EXPECT_EQ(server.requests.size(), 2) << "once the first has ended, a new check runs";
}

TEST_F(UpdateCheckerTest, OnlyAWebAddressIsUsedAsTheFeed)
{
    // Settings from a path that does not exist hold no chosen feed, so this yields the built-in
    // address to compare with.
    const std::optional<QUrl> builtIn = [] {
        UpdateChecker plain {std::make_shared<RecordingPrompter>(), Settings::inFile(u"/nonexistent/x.ini"_s)};
        return plain.feedUrl();
    }();
    ASSERT_TRUE(builtIn.has_value());
    EXPECT_EQ(builtIn->scheme(), u"https"_s);
    // Blank text, two schemes other than web ones and a word without a scheme each fall back to
    // the built-in address.
    for (const QString& chosen : {u"   "_s, u"file:///etc/passwd"_s, u"ftp://example.com/feed"_s, u"nonsense"_s}) {
        settings.setText(Settings::updateFeedUrlKey, chosen);
        EXPECT_EQ(checker.feedUrl(), builtIn) << chosen.toStdString();
    }
    // Spaces and line breaks around a usable address are trimmed, not treated as a reason to fall
    // back.
    settings.setText(Settings::updateFeedUrlKey, u"  https://feeds.example.com/n.json \n"_s);
    EXPECT_EQ(checker.feedUrl(), QUrl(u"https://feeds.example.com/n.json"_s));
}

TEST(UpdateFeed, BothFormsAreReadStrictly)
{
    const QUrl fallback(u"https://releases.example.com/"_s);
    // An object with a version is the own feed; an array is a release list. A build that is no
    // whole, non-negative number is dropped while the rest is kept: " 42 " gives 42, but -1, 3.5
    // and true give none. An own-feed title of "" stays empty, whereas an empty release name gets
    // the default title. In a list, Writer-v1.9.0 wins over the higher v2.0.0 before it. No
    // summary means that nothing public was found, which is not an error.
    const struct {
        const char* name;
        QByteArray body;
        std::optional<ReleaseSummary> summary;
    } rows[] = {
        {"own feed, build as text", R"({"version":"1.4.0","build":" 42 ","title":"T","notes":"N","url":"https://a.org/d"})",
            ReleaseSummary {u"1.4.0"_s, 42, u"T"_s, u"N"_s, QUrl(u"https://a.org/d"_s)}},
        {"own feed, build as number, defaults", R"({"version":"v2.0","build":42})",
            ReleaseSummary {u"2.0"_s, 42, u"诺维澜笺 vv2.0"_s, QString(), fallback}},
        {"own feed, negative build", R"({"version":"2.0","build":-1,"title":""})",
            ReleaseSummary {u"2.0"_s, std::nullopt, QString(), QString(), fallback}},
        {"own feed, fractional build", R"({"version":"2.0","build":3.5,"notes":null})",
            ReleaseSummary {u"2.0"_s, std::nullopt, u"诺维澜笺 v2.0"_s, QString(), fallback}},
        {"own feed, boolean build", R"({"version":"2.0","build":true})",
            ReleaseSummary {u"2.0"_s, std::nullopt, u"诺维澜笺 v2.0"_s, QString(), fallback}},
        {"own feed, page that is no web address", R"json({"version":"2.0","url":"javascript:alert(1)"})json",
            ReleaseSummary {u"2.0"_s, std::nullopt, u"诺维澜笺 v2.0"_s, QString(), fallback}},
        {"own feed, local file page", R"({"version":"2.0","url":"file:///etc/passwd"})",
            ReleaseSummary {u"2.0"_s, std::nullopt, u"诺维澜笺 v2.0"_s, QString(), fallback}},
        {"release list prefers the writer",
            R"([{"tag_name":"v2.0.0","draft":false,"prerelease":false,"html_url":"https://a.org/2"},
                {"tag_name":"Writer-v1.9.0","name":"","body":"B","draft":false,"prerelease":false,"html_url":"https://a.org/w"}])",
            ReleaseSummary {u"1.9.0"_s, std::nullopt, u"诺维澜笺 v1.9.0"_s, u"B"_s, QUrl(u"https://a.org/w"_s)}},
        {"release list skips drafts and pre-releases",
            R"([{"tag_name":"v3.0.0","draft":true,"prerelease":false,"html_url":"https://a.org/3"},
                {"tag_name":"v2.9.0","draft":false,"prerelease":true,"html_url":"https://a.org/29"},
                {"tag_name":"v2.8.0","name":"稳定版","draft":false,"prerelease":false,"html_url":"https://a.org/28"}])",
            ReleaseSummary {u"2.8.0"_s, std::nullopt, u"稳定版"_s, QString(), QUrl(u"https://a.org/28"_s)}},
        {"release list of drafts only", R"([{"tag_name":"v3","draft":true,"prerelease":false,"html_url":"https://a.org"}])",
            std::nullopt},
        {"empty release list", "[]", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(parseUpdateFeed(row.body, fallback), row.summary) << row.name;

    // These throw instead of giving no summary. A title or name of the wrong type is refused,
    // unlike a bad build, and a list entry must state its draft flag and its page. A single
    // release outside an array is refused as well.
    const QByteArray failures[] = {
        R"({"build":3})",
        R"({"version":3})",
        R"({"version":"1.0","title":5})",
        R"({"tag_name":"v1","draft":false,"prerelease":false,"html_url":"https://a.org"})",
        R"([{"tag_name":"v1","draft":false,"prerelease":false}])",
        R"([{"tag_name":"v1","prerelease":false,"html_url":"https://a.org"}])",
        R"([{"tag_name":"v1","name":7,"draft":false,"prerelease":false,"html_url":"https://a.org"}])",
        "not json",
    };
    for (const QByteArray& body : failures)
        EXPECT_THROW(parseUpdateFeed(body, fallback), Error) << body.toStdString();
}

TEST(UpdateAlerts, NotesAreCutAfter260Characters)
{
    // The limit is inclusive: 260 characters stay as they are, while 261 become 260 plus the
    // ellipsis. Notes of white space alone come out empty.
    EXPECT_EQ(UpdateAlerts::shortenedNotes(QString(260, u'字')), QString(260, u'字'));
    EXPECT_EQ(UpdateAlerts::shortenedNotes(QString(261, u'字')), QString(260, u'字') + u"…"_s);
    EXPECT_EQ(UpdateAlerts::shortenedNotes(u" \n\t "_s), QString());
    // One flag is two code points, or four UTF-16 units, so size() is 4. Of 261 flags, 260 * 4 =
    // 1040 units must stay; cutting at 260 units would leave just 65 flags.
    const QString flag = u"🇨🇳"_s;
    QString flags;
    for (int count = 0; count < 261; ++count)
        flags += flag;
    EXPECT_EQ(UpdateAlerts::shortenedNotes(flags), flags.left(260 * flag.size()) + u"…"_s)
        << "a character is what the author sees as one";
}

}
