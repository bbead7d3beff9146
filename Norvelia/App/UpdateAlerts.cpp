/*
 * Turns release and version data into alert texts, without showing anything or keeping any state.
 * The order of the buttons is a contract with UpdateChecker, which opens the release page when the
 * answer is 0, so the button that leads to that page has to stay first.
 */
#include "Norvelia/App/UpdateAlerts.h"

#include "Kestrine/Release/ReleaseVersion.h"
#include "Norvelia/App/ApplicationTexts.h"

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia::UpdateAlerts {

namespace {

constexpr int maxNoteCharacters = 260;

QString runningWithBuild(const RunningVersion& running)
{
    return u"v"_s + running.version + u"（Build "_s + running.build + u"）"_s;
}

}

QString shortenedNotes(const QString& notes)
{
    const QString trimmed = notes.trimmed();
    const QString leading = ApplicationTexts::leadingCharacters(trimmed, maxNoteCharacters);
    // Equal sizes mean that nothing was cut, so the ellipsis follows only a real cut.
    return leading.size() == trimmed.size() ? trimmed : leading + u"…"_s;
}

ApplicationAlert updateAvailable(const ReleaseSummary& release, const RunningVersion& running)
{
    // Both sides are reduced to their numbers before they are compared. The builds are shown only
    // when the versions are equal: 1.4.0 build 12 against a running 1.4.0 build 10 shows both
    // builds, while 1.5.0 against 1.4.0 shows the versions alone.
    const bool isSameVersion =
        ReleaseVersion::extractVersion(release.version) == ReleaseVersion::extractVersion(running.version);
    const QString versionLine = release.build && isSameVersion
        ? u"当前版本："_s + runningWithBuild(running) + u" → 最新版本：v"_s + release.version + u"（Build "_s
            + QString::number(*release.build) + u"）"_s
        : u"当前版本：v"_s + running.version + u" → 最新版本：v"_s + release.version;
    const QString notes = shortenedNotes(release.notes);
    return {
        .message = u"发现新版本："_s + release.title,
        .informativeText =
            versionLine + u"\n\n"_s + (notes.isEmpty() ? u"请前往发布页获取最新版桌面安装包。"_s : notes),
        .buttons = {u"前往下载更新"_s, u"稍后"_s},
    };
}

ApplicationAlert upToDate(const RunningVersion& running)
{
    return {
        .message = u"当前已是最新版本"_s,
        .informativeText = u"诺维澜笺 "_s + runningWithBuild(running) + u"已是最新桌面版。"_s,
        .buttons = {u"好"_s},
    };
}

ApplicationAlert checkFailed(const QString& errorDescription, const RunningVersion& running)
{
    return {
        .message = u"未能自动检测在线更新"_s,
        .informativeText = u"当前版本："_s + runningWithBuild(running) + u"\n\n"_s + errorDescription,
        .buttons = {u"打开 GitHub 发布页"_s, u"关闭"_s},
    };
}

}
