#include "Document/DocumentController.h"
#include "Document/ManuscriptDocument.h"

#include "DocumentTestSupport.h"

#include <gmock/gmock.h>

#include <QPointer>

#include <memory>
#include <vector>

using namespace DocumentTestSupport;
using Choice = DocumentPrompter::ReviewChoice;

namespace {

class DocumentControllerTest : public ControllerFixture {
protected:
    DocumentControllerTest()
    {
        controller.onMakeWindows = [this](ManuscriptDocument& document) {
            windows.push_back(std::make_unique<FakeWindow>());
            document.addWindow(*windows.back());
        };
    }

    // Asks the controller to close the document and answers a place that the answer arrives in.
    std::shared_ptr<std::optional<bool>> startClosing(ManuscriptDocument& document)
    {
        auto closed = std::make_shared<std::optional<bool>>();
        controller.closeDocument(document, [closed](bool result) { *closed = result; });
        return closed;
    }

    std::optional<bool> close(ManuscriptDocument& document)
    {
        const auto closed = startClosing(document);
        waitUntil([&] { return closed->has_value(); });
        return *closed;
    }

    std::optional<bool> closeAll()
    {
        std::optional<bool> closed;
        controller.closeAllDocuments([&](bool result) { closed = result; });
        waitUntil([&] { return closed.has_value(); });
        return closed;
    }

    // An edited file-backed document whose recovery copy has been written.
    ManuscriptDocument& editedFile(const QString& name)
    {
        ManuscriptDocument& document = controller.openDocument(writeFile(name, "甲"), false);
        document.updateText(QStringLiteral("甲乙"));
        EXPECT_TRUE(waitUntil([&] { return copyExists(document.recoveryID()); }));
        return document;
    }

    std::vector<std::unique_ptr<FakeWindow>> windows;
};

TEST_F(DocumentControllerTest, theFirstControllerIsTheSharedOne)
{
    const DocumentController second;
    EXPECT_EQ(&DocumentController::shared(), &controller);
}

TEST_F(DocumentControllerTest, aFileIsOpenedOnceUnderAnyPath)
{
    const QString path = writeFile(QStringLiteral("第一集.md"), "甲");
    QDir(folder.path()).mkdir(QStringLiteral("子目录"));
    const QString link = folder.filePath(QStringLiteral("链接.md"));
    ASSERT_TRUE(QFile::link(path, link));

    ManuscriptDocument& document = controller.openDocument(path, true);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->shows, 1);

    for (const QString& samePath : {path, folder.filePath(QStringLiteral("子目录/../第一集.md")), link}) {
        SCOPED_TRACE(samePath.toStdString());
        EXPECT_EQ(&controller.openDocument(samePath, true), &document);
    }
    EXPECT_EQ(&controller.openDocument(path, false), &document);

    EXPECT_EQ(controller.documents().size(), 1);
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->shows, 4);
    EXPECT_EQ(controller.documentForFile(link), &document);
    EXPECT_EQ(controller.documentForFile(folder.filePath(QStringLiteral("别的.md"))), nullptr);
}

TEST_F(DocumentControllerTest, aFileThatCannotBeOpenedMakesNoDocument)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;
        QString domain;
    };
    const std::vector<Case> cases {
        {"missing file", std::nullopt, QStringLiteral("QFileDevice.FileError")},
        {"binary data", QByteArray("\x00\x01\x02", 3), QStringLiteral("DocumentFile.ReadError")},
        {"ill-formed UTF-8", QByteArray("\xC3\x28"), QStringLiteral("DocumentFile.ReadError")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString path = testCase.bytes ? writeFile(QStringLiteral("坏.md"), *testCase.bytes)
                                            : folder.filePath(QStringLiteral("不存在.md"));
        try {
            controller.openDocument(path, true);
            ADD_FAILURE() << "opened";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), testCase.domain);
            EXPECT_FALSE(error.description().isEmpty());
        }
        EXPECT_TRUE(controller.documents().isEmpty());
        EXPECT_TRUE(windows.empty());
    }
}

TEST_F(DocumentControllerTest, untitledDocumentsTakeTheFirstFreeName)
{
    ManuscriptDocument& first = controller.openUntitledDocument(false);
    ManuscriptDocument& second = controller.openUntitledDocument(false);
    ManuscriptDocument& third = controller.openUntitledDocument(true);
    EXPECT_EQ(first.displayName(), QStringLiteral("未命名"));
    EXPECT_EQ(second.displayName(), QStringLiteral("未命名 2"));
    EXPECT_EQ(third.displayName(), QStringLiteral("未命名 3"));
    EXPECT_EQ(windows.size(), 1u);

    EXPECT_EQ(close(second), true);
    EXPECT_EQ(controller.openUntitledDocument(false).displayName(), QStringLiteral("未命名 2"));
}

TEST_F(DocumentControllerTest, anUneditedDocumentClosesWithoutAQuestion)
{
    ManuscriptDocument& document = controller.openDocument(writeFile(QStringLiteral("第一集.md"), "甲"), true);
    const QPointer<ManuscriptDocument> watched(&document);

    EXPECT_EQ(close(document), true);

    EXPECT_EQ(prompter->reviews, 0);
    EXPECT_EQ(windows[0]->closes, 1);
    EXPECT_TRUE(controller.documents().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return watched.isNull(); }));
}

TEST_F(DocumentControllerTest, theReviewSavesDropsOrKeepsTheChanges)
{
    struct Case {
        Choice choice;
        bool closes;
        QByteArray fileAfter;
        bool copyKept;
    };
    const std::vector<Case> cases {
        {Choice::save, true, QByteArray("甲乙"), false},
        {Choice::dontSave, true, QByteArray("甲"), false},
        {Choice::cancel, false, QByteArray("甲"), true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(int(testCase.choice));
        ManuscriptDocument& document = editedFile(QStringLiteral("第一集.md"));
        const QString path = document.filePath();
        const QUuid id = document.recoveryID();
        prompter->choices = {testCase.choice};

        EXPECT_EQ(close(document), testCase.closes);

        EXPECT_EQ(contents(path), testCase.fileAfter);
        EXPECT_EQ(copyExists(id), testCase.copyKept);
        EXPECT_EQ(controller.documents().size(), testCase.closes ? 0 : 1);
        EXPECT_TRUE(prompter->presentedErrors.isEmpty());
        if (!testCase.closes)
            controller.documents().constFirst()->close();
    }
}

TEST_F(DocumentControllerTest, aDocumentWhoseFinalSaveFailsStaysOpen)
{
    struct Case {
        const char* name;
        QString text;
        std::optional<Error> writeError;
        QString description;
    };
    const std::vector<Case> cases {
        {"disk full", QStringLiteral("甲乙"), Error(QStringLiteral("Test"), 28, QStringLiteral("磁盘已满")),
            QStringLiteral("磁盘已满")},
        {"refused characters", QStringLiteral("甲\x01乙"), std::nullopt, binaryDataDescription},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ManuscriptDocument& document = controller.openDocument(writeFile(QStringLiteral("第一集.md"), "甲"), true);
        document.updateText(testCase.text);
        ASSERT_TRUE(waitUntil([&] { return copyExists(document.recoveryID()); }));
        writer->failWith(testCase.writeError);
        prompter->choices = {Choice::save};
        prompter->presentedErrors.clear();
        prompter->reviews = 0;

        EXPECT_EQ(close(document), false);

        EXPECT_EQ(prompter->reviews, 1);
        EXPECT_EQ(prompter->presentedErrors, QStringList({testCase.description}));
        EXPECT_FALSE(document.isClosed());
        EXPECT_EQ(controller.documents(), QList<ManuscriptDocument*>({&document}));
        EXPECT_EQ(windows.back()->closes, 0);
        EXPECT_EQ(storedCopy(document.recoveryID())->text(), testCase.text);
        EXPECT_EQ(contents(document.filePath()), QByteArray("甲"));
        EXPECT_THAT(document.storageStatusText().toStdString(), testing::StartsWith("原稿保存失败"));

        writer->failWith(std::nullopt);
        document.close();
    }
}

TEST_F(DocumentControllerTest, anUntitledDocumentIsSavedWhereTheAuthorChooses)
{
    ManuscriptDocument& document = controller.openUntitledDocument(true);
    document.updateText(QStringLiteral("新剧本"));
    const QString path = folder.filePath(QStringLiteral("新剧本.md"));
    prompter->choices = {Choice::save};
    prompter->locations = {path};

    EXPECT_EQ(close(document), true);

    EXPECT_EQ(prompter->locationRequests, 1);
    EXPECT_EQ(contents(path), QStringLiteral("新剧本").toUtf8());
    EXPECT_TRUE(controller.documents().isEmpty());
}

TEST_F(DocumentControllerTest, aCancelledLocationKeepsTheDocumentOpenWithoutAFailure)
{
    ManuscriptDocument& document = controller.openUntitledDocument(true);
    document.updateText(QStringLiteral("新剧本"));
    ASSERT_TRUE(waitUntil([&] { return document.storageStatusText() == QStringLiteral("未命名 · 恢复副本已存"); }));
    prompter->choices = {Choice::save};
    prompter->locations = {std::nullopt, std::nullopt};

    EXPECT_EQ(close(document), false);
    std::optional<SaveOutcome> outcome;
    controller.saveDocument(document, [&](const SaveOutcome& result) { outcome = result; });

    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->kind, SaveOutcome::Kind::cancelled);
    EXPECT_TRUE(prompter->presentedErrors.isEmpty());
    EXPECT_EQ(controller.documents().size(), 1);
    EXPECT_EQ(document.storageStatusText(), QStringLiteral("未命名 · 恢复副本已存"));
    EXPECT_EQ(writer->started, 0);
}

TEST_F(DocumentControllerTest, textTypedDuringTheFinalSaveIsReviewedAgain)
{
    ManuscriptDocument& document = editedFile(QStringLiteral("第一集.md"));
    const QString path = document.filePath();
    prompter->choices = {Choice::save, Choice::save};
    writer->closeGate();
    const auto closed = startClosing(document);
    ASSERT_TRUE(waitUntil([&] { return writer->started == 1; }));

    document.updateText(QStringLiteral("甲乙丙"));
    writer->openGate();
    ASSERT_TRUE(waitUntil([&] { return closed->has_value(); }));

    EXPECT_EQ(**closed, true);
    EXPECT_EQ(prompter->reviews, 2);
    EXPECT_EQ(contents(path), QStringLiteral("甲乙丙").toUtf8());
}

TEST_F(DocumentControllerTest, aSecondCloseWhileTheFirstSavesIsRefused)
{
    ManuscriptDocument& document = editedFile(QStringLiteral("第一集.md"));
    prompter->choices = {Choice::save};
    writer->closeGate();
    const auto first = startClosing(document);
    ASSERT_TRUE(waitUntil([&] { return writer->started == 1; }));

    const auto second = startClosing(document);
    EXPECT_EQ(*second, std::optional<bool>(false));
    writer->openGate();

    ASSERT_TRUE(waitUntil([&] { return first->has_value(); }));
    EXPECT_EQ(**first, true);
    EXPECT_EQ(prompter->reviews, 1);
}

TEST_F(DocumentControllerTest, anExplicitSaveShowsItsFailure)
{
    ManuscriptDocument& document = editedFile(QStringLiteral("第一集.md"));
    writer->failWith(Error(QStringLiteral("Test"), 5, QStringLiteral("输入输出错误")));
    std::optional<SaveOutcome> outcome;

    controller.saveDocument(document, [&](const SaveOutcome& result) { outcome = result; });

    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, SaveOutcome::Kind::failed);
    EXPECT_EQ(prompter->presentedErrors, QStringList({QStringLiteral("输入输出错误")}));
    EXPECT_TRUE(controller.hasEditedDocuments());
}

TEST_F(DocumentControllerTest, quittingReviewsEveryDocumentAndStopsAtTheFirstThatStaysOpen)
{
    ManuscriptDocument& first = editedFile(QStringLiteral("一.md"));
    ManuscriptDocument& second = editedFile(QStringLiteral("二.md"));
    ManuscriptDocument& third = controller.openDocument(writeFile(QStringLiteral("三.md"), "甲"), false);
    const QPointer<ManuscriptDocument> watchedFirst(&first);
    prompter->choices = {Choice::dontSave, Choice::cancel};

    EXPECT_EQ(closeAll(), false);
    EXPECT_EQ(prompter->reviews, 2);
    EXPECT_EQ(controller.documents(), QList<ManuscriptDocument*>({&second, &third}));
    EXPECT_TRUE(waitUntil([&] { return watchedFirst.isNull(); }));

    prompter->choices = {Choice::save};
    EXPECT_EQ(closeAll(), true);
    EXPECT_TRUE(controller.documents().isEmpty());
    EXPECT_FALSE(controller.hasEditedDocuments());
    EXPECT_EQ(contents(folder.filePath(QStringLiteral("二.md"))), QStringLiteral("甲乙").toUtf8());
}

TEST_F(DocumentControllerTest, aFailedSaveStopsTheQuit)
{
    ManuscriptDocument& failing = editedFile(QStringLiteral("一.md"));
    ManuscriptDocument& later = editedFile(QStringLiteral("二.md"));
    writer->failWith(Error(QStringLiteral("Test"), 28, QStringLiteral("磁盘已满")));
    prompter->choices = {Choice::save};

    EXPECT_EQ(closeAll(), false);

    EXPECT_EQ(prompter->reviews, 1);
    EXPECT_EQ(prompter->presentedErrors, QStringList({QStringLiteral("磁盘已满")}));
    EXPECT_EQ(controller.documents(), QList<ManuscriptDocument*>({&failing, &later}));
    EXPECT_TRUE(copyExists(failing.recoveryID()));
}

}
