/*
 * Drives the application's own commands through the shared fixture and checks what comes of them:
 * recovering drafts, opening the built-in manuscripts, showing the shortcuts and the legal window,
 * exporting the diagnostic log. A test sets the prompter's answers first, calls one command, then
 * reads what the prompter recorded, which documents are open and what the log says last. The
 * recovery tests fill the recovery folder beforehand, with drafts saved through the local
 * DraftStore or with a broken file written by hand.
 */
#include "AppTestSupport.h"
#include "Kestrine/Drafts/DraftStore.h"
#include "Kestrine/Texts/BuiltInScriptTemplates.h"
#include "Kestrine/Texts/LegalCompliance.h"
#include "Norvelia/App/ApplicationTexts.h"
#include "Norvelia/App/LegalNoticeWindow.h"
#include "Norvelia/Document/DocumentMode.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace AppTestSupport;

namespace {

// The one-digit month, day, hour, minute and second are deliberate: the recovery list has to pad
// them, so 9:05:07 must come out as 09:05:07.
const QDateTime earlier = QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7));
const QDateTime later = QDateTime(QDate(2026, 3, 2), QTime(21, 30, 0));

// Saves a readable draft under a fresh UUID, so calls do not overwrite each other's files. The
// record is returned because its id is what leads to the file on disk later.
DraftRecord storeCopy(const QString& name, const QString& text, const QDateTime& updatedAt)
{
    const DraftRecord record(QUuid::createUuid(), name, text, DocumentFile::Encoding::utf8, updatedAt, 1);
    DraftStore::local().save(record);
    return record;
}

// Writes a file named as a recovery copy, an upper-case UUID without braces plus .json, whose
// content breaks off before it is valid JSON. The commands under test have to count it as
// unreadable instead of listing it.
void storeUnreadableCopy()
{
    // QFile creates a missing file but not a missing folder, so the folder has to come first.
    makeRecoveryFolder();
    QFile file(recoveryFolder() + u"/"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".json"_s);
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper,
    // not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not a draft");
}

class ApplicationCommandsTest : public ApplicationFixture {};

TEST_F(ApplicationCommandsTest, WithoutCopiesTheAlertSaysSo)
{
    application->recoverDraft();
    // An ASSERT, since constFirst() below must not be called on an empty list.
    ASSERT_EQ(prompter->alerts.size(), 1);
    EXPECT_EQ(prompter->alerts.constFirst(),
        (ApplicationAlert {u"没有待找回的草稿"_s, u"异常退出后保留下来的文稿会列在这里。"_s, {u"好"_s}}));
    EXPECT_TRUE(documents().documents().isEmpty());
}

TEST_F(ApplicationCommandsTest, OnlyUnreadableCopiesGiveTheFailureNote)
{
    // Two broken files, so that the number in the alert text is shown to be a count.
    storeUnreadableCopy();
    storeUnreadableCopy();
    application->recoverDraft();
    ASSERT_EQ(prompter->alerts.size(), 1);
    EXPECT_EQ(prompter->alerts.constFirst(),
        (ApplicationAlert {u"恢复副本暂时无法打开"_s, u"有 2 份恢复副本读取失败，原文件仍在恢复目录。"_s, {u"好"_s}}));
}

TEST_F(ApplicationCommandsTest, CopiesAreListedNewestFirstWithTheirTimeAndOpening)
{
    // Longer than the 120 characters the list shows, so that cutting the opening can be told apart
    // from cutting the draft.
    const QString longText = QString(200, u'长');
    // The older draft is saved first: newest first then cannot be merely the order of saving.
    storeCopy(u"旧稿.md"_s, u"+旧"_s, earlier);
    const DraftRecord newer = storeCopy(u"新稿.md"_s, longText, later);
    storeUnreadableCopy();
    // The answer is an index into the listed items; 0 picks the newest copy.
    prompter->recoveryAnswer = 0;

    application->recoverDraft();
    ASSERT_EQ(prompter->recoveryChoices.size(), 1);
    const RecoveryChoice& choice = prompter->recoveryChoices.constFirst();
    EXPECT_EQ(choice.alert,
        (ApplicationAlert {u"找回本地草稿"_s,
            u"选择一份草稿，打开后可以另存为剧本。\n有 1 份恢复副本读取失败，原文件仍在恢复目录。"_s,
            {u"打开副本"_s, u"取消"_s}}));
    // An ideographic space (U+3000) parts name and time. Of the 200 characters 120 are shown,
    // while the two-character draft appears whole.
    EXPECT_EQ(choice.items,
        (QList<RecoveryChoice::Item> {
            {u"新稿.md\u30002026-03-02 21:30:00"_s, QString(120, u'长')},
            {u"旧稿.md\u30002026-03-01 09:05:07"_s, u"+旧"_s},
        }));

    ASSERT_EQ(documents().documents().size(), 1);
    ManuscriptDocument& recovered = *documents().documents().constFirst();
    // The recovered document drops the .md of the stored name and adds the recovery mark.
    EXPECT_EQ(recovered.displayName(), u"新稿（恢复）"_s);
    EXPECT_EQ(recovered.buffer().snapshot().file.text(), longText);
    EXPECT_EQ(recovered.windows().size(), 1);

    // An empty answer means the author cancelled. Of the two readable copies one is open by now,
    // which leaves one to offer.
    prompter->recoveryAnswer.reset();
    application->recoverDraft();
    ASSERT_EQ(prompter->recoveryChoices.size(), 2);
    EXPECT_EQ(prompter->recoveryChoices.constLast().items.size(), 1) << "the open copy is not offered again";
    EXPECT_EQ(documents().documents().size(), 1) << "cancelling opens nothing";

    recovered.close();
    prompter->recoveryAnswer.reset();
    application->recoverDraft();
    EXPECT_EQ(prompter->recoveryChoices.constLast().items.size(), 2) << "once closed, the copy is offered again";
    EXPECT_TRUE(QFile::exists(DraftStore::local().draftPath(newer.id()))) << "recovering never deletes a copy";
}

TEST_F(ApplicationCommandsTest, AFolderThatCannotBeListedIsLoggedAndShown)
{
    // A file where the folder should be: it cannot be listed, whoever runs the test.
    QDir().mkpath(QFileInfo(recoveryFolder()).absolutePath());
    // Opening for writing creates an ordinary file at the folder's own path.
    QFile blocker(recoveryFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    diagnostics->startSession(u"Linux"_s);
    application->recoverDraft();
    // Removed before the assertions, so that a failing ASSERT cannot leave the file standing where
    // a folder is needed.
    QFile::remove(recoveryFolder());
    ASSERT_EQ(prompter->errors.size(), 1);
    const QStringList lines = logLines(*diagnostics);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_THAT(lines.constLast().toStdString(), testing::HasSubstr("[ERROR/APP] recoverDraft: ["));
}

TEST_F(ApplicationCommandsTest, TheBuiltInManuscriptsOpenAsChangedUntitledDocuments)
{
    // Each row names a command by member pointer and the document it should leave. Only the note
    // starts empty and unedited; the other two bring text that has not been saved anywhere.
    const struct {
        const char* name;
        void (VelvaneApplication::*command)();
        QString displayName;
        QString text;
        DocumentMode mode;
        bool isEdited;
    } rows[] = {
        {"usage template", &VelvaneApplication::openUsageTemplate, u"诺维澜笺-快速上手模板"_s,
            BuiltInScriptTemplates::usageGuide(), DocumentMode::screenplay, true},
        {"sample", &VelvaneApplication::openSample, u"回声片段"_s, BuiltInScriptTemplates::echoExcerpt(),
            DocumentMode::screenplay, true},
        {"new note", &VelvaneApplication::newNote, u"未命名笔记"_s, QString(), DocumentMode::note, false},
    };
    // The documents of earlier rows stay open, so the one a row has just made is the last in the
    // list.
    for (const auto& row : rows) {
        (application.get()->*row.command)();
        ASSERT_FALSE(documents().documents().isEmpty()) << row.name;
        ManuscriptDocument& document = *documents().documents().constLast();
        EXPECT_EQ(document.displayName(), row.displayName) << row.name;
        EXPECT_TRUE(document.filePath().isEmpty()) << row.name;
        EXPECT_EQ(document.buffer().snapshot().file.text(), row.text) << row.name;
        EXPECT_EQ(document.documentMode(), row.mode) << row.name;
        EXPECT_EQ(document.isEdited(), row.isEdited) << row.name;
        EXPECT_EQ(document.windows().size(), 1) << row.name;
    }
}

TEST_F(ApplicationCommandsTest, TheKeysAlertShowsLinuxShortcuts)
{
    application->showKeys();
    ASSERT_EQ(prompter->alerts.size(), 1);
    const ApplicationAlert& alert = prompter->alerts.constFirst();
    EXPECT_EQ(alert.message, u"写作快捷键"_s);
    EXPECT_EQ(alert.buttons, QStringList {u"好"_s});
    const QStringList lines = alert.informativeText.split(u'\n');
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[1], u"Ctrl+\\ 沉浸专注模式（自动隐去侧栏与工具条 + 柔焦聚光 + 42% 打字机居中）"_s);
    EXPECT_EQ(lines[2], u"Ctrl+D 双页连续写作（左页自然接续右页） · Ctrl+Shift+D 切换书页连流／独立对照"_s);
    EXPECT_EQ(lines[3], u"Ctrl++ / Ctrl+- / Ctrl+0 调整阅读字号 · Ctrl+[ 左栏 · Ctrl+] 右栏 · Ctrl+E 写作/代码"_s);
    EXPECT_TRUE(lines[4].isEmpty());
    EXPECT_TRUE(lines[9].isEmpty());
    EXPECT_EQ(lines[11], u"Ctrl+1–Ctrl+6\u3000场景、动作、人物、台词、指示、转场。"_s);
    EXPECT_EQ(lines[12], u"回车 智能接写 · Tab 切换格式 · @ 选人物 · Ctrl+B 加粗 · Ctrl+/ 备注。"_s);
    EXPECT_FALSE(alert.informativeText.contains(u"⌘"_s));
}

TEST_F(ApplicationCommandsTest, TheLegalWindowIsMadeOnceAndShownAgain)
{
    application->showLegalNotices();
    // A QPointer turns null when its window is deleted, so the comparisons below would notice a
    // window that was replaced rather than shown again.
    const QPointer<LegalNoticeWindow> first = application->legalNoticeWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), u"版权与开源许可"_s);
    EXPECT_THAT(first->noticeView()->toPlainText().toStdString(), testing::HasSubstr("Linux"));
    application->showLegalNotices();
    EXPECT_EQ(application->legalNoticeWindow(), first.data());

    // Closing may only hide the window: the next call has to bring back the same object.
    first->close();
    application->showLegalNotices();
    EXPECT_EQ(application->legalNoticeWindow(), first.data());
    EXPECT_TRUE(first->isVisible());

    first->channelButton()->click();
    EXPECT_EQ(prompter->openedUrls, QList {LegalCompliance::officialChannelURL()});
}

TEST_F(ApplicationCommandsTest, TheDiagnosticsSummaryGoesWhereTheAuthorChooses)
{
    // The manuscript lies in the test's folder, which is where the save dialog is then expected to
    // start.
    application->launch({.files = {writeFile(u"甲.md"_s, "+甲\n")}, .urls = {}});
    prompter->saveLocation = folder.filePath(u"导出的日志.txt"_s);
    application->exportDiagnostics();
    ASSERT_EQ(prompter->saveRequests.size(), 1);
    EXPECT_EQ(prompter->dialogFolders, QStringList {folder.path()}) << "the dialog starts beside the manuscript";
    EXPECT_EQ(prompter->saveRequests.constFirst().first, u"导出最近 10 次启动诊断日志"_s);
    // The title names the limit of 10 launches, the file name the number really covered, here 1.
    EXPECT_EQ(prompter->saveRequests.constFirst().second, u"诺维澜笺-诊断日志-最近1次启动.txt"_s);
    const QString summary = QString::fromUtf8(contents(*prompter->saveLocation));
    // The request is logged before the summary is put together, so the summary contains its own
    // request.
    EXPECT_THAT(summary.toStdString(), testing::HasSubstr("user requested diagnostic log export"));
    EXPECT_TRUE(QFile::exists(folder.filePath(u"Private/诺维澜笺-诊断日志-最近1次启动.txt"_s)))
        << "the summary is made in the private folder, not in the shared temporary folder";
}

TEST_F(ApplicationCommandsTest, ACancelledDiagnosticsExportWritesNothingButTheRequestLine)
{
    diagnostics->startSession(u"Linux"_s);
    // No save location was set, which the prompter passes on as a cancelled dialog. The request
    // line then has to remain the last one in the log.
    application->exportDiagnostics();
    EXPECT_EQ(prompter->saveRequests.size(), 1);
    EXPECT_TRUE(prompter->errors.isEmpty());
    const QStringList lines = logLines(*diagnostics);
    EXPECT_THAT(lines.constLast().toStdString(),
        testing::HasSubstr("[UI] user requested diagnostic log export (last 10 launches)"));
}

TEST_F(ApplicationCommandsTest, AFailedDiagnosticsExportIsLoggedAndShown)
{
    diagnostics->startSession(u"Linux"_s);
    // The parent folder does not exist, so the summary cannot be written there and the export
    // fails after the author has chosen.
    prompter->saveLocation = folder.filePath(u"没有的文件夹/日志.txt"_s);
    application->exportDiagnostics();
    ASSERT_EQ(prompter->errors.size(), 1);
    EXPECT_THAT(logLines(*diagnostics).constLast().toStdString(),
        testing::HasSubstr("[ERROR/UI] exportDiagnostics: [POSIX code="));
}

}
