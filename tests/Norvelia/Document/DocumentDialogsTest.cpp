#include "Document/DocumentDialogs.h"
#include "Document/ManuscriptDocument.h"

#include "DocumentTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

using namespace DocumentTestSupport;
using Choice = DocumentPrompter::ReviewChoice;

namespace {

// Waits for the next modal dialog to open and hands it to `act`, which closes it.
void whenADialogOpens(std::function<void(QWidget&)> act)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            act(*dialog);
        }
    });
    poll->start(5);
}

QPushButton* buttonLabelled(QWidget& dialog, const QString& text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QStringList labelTexts(QWidget& dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

class DocumentDialogsTest : public testing::Test {
protected:
    DocumentDialogsTest() { document.setFilePath(folder.filePath(QStringLiteral("第一集.md"))); }

    QTemporaryDir folder {TestEnvironment::homePath() + QStringLiteral("/documents-XXXXXX")};
    ManuscriptDocument document;
    DocumentDialogs dialogs;
};

TEST_F(DocumentDialogsTest, theReviewAsksInChineseAndMapsEachButton)
{
    struct Case {
        QString button;
        Choice expected;
    };
    const std::vector<Case> cases {
        {QStringLiteral("保存"), Choice::save},
        {QStringLiteral("不保存"), Choice::dontSave},
        {QStringLiteral("取消"), Choice::cancel},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.button.toStdString());
        QStringList shownTexts;
        bool hasAllButtons = false;
        whenADialogOpens([&](QWidget& dialog) {
            shownTexts = labelTexts(dialog);
            hasAllButtons = buttonLabelled(dialog, QStringLiteral("保存")) && buttonLabelled(dialog, QStringLiteral("不保存"))
                && buttonLabelled(dialog, QStringLiteral("取消"));
            if (QPushButton* button = buttonLabelled(dialog, testCase.button))
                button->click();
            else
                dialog.close();
        });

        EXPECT_EQ(dialogs.reviewUnsavedChanges(document), testCase.expected);
        EXPECT_TRUE(shownTexts.contains(QStringLiteral("要保存对“第一集.md”的修改吗？"))) << shownTexts.join(u'|').toStdString();
        EXPECT_TRUE(hasAllButtons);
    }
}

TEST_F(DocumentDialogsTest, closingTheReviewWithEscapeCancels)
{
    whenADialogOpens([](QWidget& dialog) { static_cast<QMessageBox&>(dialog).reject(); });
    EXPECT_EQ(dialogs.reviewUnsavedChanges(document), Choice::cancel);
}

TEST_F(DocumentDialogsTest, aSaveFailureShowsItsDescription)
{
    QStringList shownTexts;
    whenADialogOpens([&](QWidget& dialog) {
        shownTexts = labelTexts(dialog);
        static_cast<QMessageBox&>(dialog).accept();
    });

    dialogs.presentSaveError(document, Error(QStringLiteral("Test"), 28, QStringLiteral("磁盘已满")));

    EXPECT_TRUE(shownTexts.contains(QStringLiteral("磁盘已满"))) << shownTexts.join(u'|').toStdString();
    EXPECT_TRUE(shownTexts.contains(QStringLiteral("“第一集.md”没能保存。")));
}

TEST_F(DocumentDialogsTest, theSaveDialogAnswersTheChosenFileWithAManuscriptExtension)
{
    ManuscriptDocument untitled;
    untitled.setDisplayName(QStringLiteral("未命名 2"));
    QString proposed;
    whenADialogOpens([&](QWidget& widget) {
        auto& dialog = static_cast<QFileDialog&>(widget);
        proposed = dialog.findChild<QLineEdit*>()->text();
        dialog.setDirectory(folder.path());
        dialog.selectFile(QStringLiteral("第二集"));
        buttonLabelled(dialog, QStringLiteral("存储"))->click();
    });

    const std::optional<QString> location = dialogs.chooseSaveLocation(untitled);

    EXPECT_EQ(proposed, QStringLiteral("未命名 2.md"));
    EXPECT_EQ(location, folder.filePath(QStringLiteral("第二集.md")));
}

TEST_F(DocumentDialogsTest, aCancelledSaveDialogAnswersNothing)
{
    whenADialogOpens([](QWidget& dialog) { static_cast<QFileDialog&>(dialog).reject(); });
    EXPECT_EQ(dialogs.chooseSaveLocation(document), std::nullopt);
}

}
