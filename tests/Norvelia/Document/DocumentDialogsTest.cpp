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

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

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
    DocumentDialogsTest() { document.setFilePath(folder.filePath(u"第一集.md"_s)); }

    QTemporaryDir folder {TestEnvironment::homePath() + u"/documents-XXXXXX"_s};
    ManuscriptDocument document;
    DocumentDialogs dialogs;
};

TEST_F(DocumentDialogsTest, TheReviewAsksInChineseAndMapsEachButton)
{
    struct Case {
        QString button;
        Choice expected;
    };
    const std::vector<Case> cases {
        {u"保存"_s, Choice::save},
        {u"不保存"_s, Choice::dontSave},
        {u"取消"_s, Choice::cancel},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.button.toStdString());
        QStringList shownTexts;
        bool hasAllButtons = false;
        whenADialogOpens([&](QWidget& dialog) {
            shownTexts = labelTexts(dialog);
            hasAllButtons = buttonLabelled(dialog, u"保存"_s) && buttonLabelled(dialog, u"不保存"_s)
                && buttonLabelled(dialog, u"取消"_s);
            if (QPushButton* button = buttonLabelled(dialog, testCase.button))
                button->click();
            else
                dialog.close();
        });

        EXPECT_EQ(dialogs.reviewUnsavedChanges(document), testCase.expected);
        EXPECT_TRUE(shownTexts.contains(u"要保存对“第一集.md”的修改吗？"_s)) << shownTexts.join(u'|').toStdString();
        EXPECT_TRUE(hasAllButtons);
    }
}

TEST_F(DocumentDialogsTest, ClosingTheReviewWithEscapeCancels)
{
    whenADialogOpens([](QWidget& dialog) { static_cast<QMessageBox&>(dialog).reject(); });
    EXPECT_EQ(dialogs.reviewUnsavedChanges(document), Choice::cancel);
}

TEST_F(DocumentDialogsTest, ASaveFailureShowsItsDescription)
{
    QStringList shownTexts;
    whenADialogOpens([&](QWidget& dialog) {
        shownTexts = labelTexts(dialog);
        static_cast<QMessageBox&>(dialog).accept();
    });

    dialogs.presentSaveError(document, Error(u"Test"_s, 28, u"磁盘已满"_s));

    EXPECT_TRUE(shownTexts.contains(u"磁盘已满"_s)) << shownTexts.join(u'|').toStdString();
    EXPECT_TRUE(shownTexts.contains(u"“第一集.md”没能保存。"_s));
}

TEST_F(DocumentDialogsTest, TheOutsideChangeQuestionMapsEachButtonAndEscapeDecidesLater)
{
    using OutsideChoice = DocumentPrompter::OutsideChangeChoice;
    struct Case {
        QString button;
        OutsideChoice expected;
    };
    const std::vector<Case> cases {
        {u"保留我的版本"_s, OutsideChoice::keepMine},
        {u"重新载入"_s, OutsideChoice::reload},
        {u"稍后决定"_s, OutsideChoice::decideLater},
        {QString(), OutsideChoice::decideLater},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.button.toStdString());
        QStringList shownTexts;
        whenADialogOpens([&](QWidget& dialog) {
            shownTexts = labelTexts(dialog);
            if (QPushButton* button = buttonLabelled(dialog, testCase.button))
                button->click();
            else
                static_cast<QMessageBox&>(dialog).reject();
        });

        EXPECT_EQ(dialogs.resolveOutsideChange(document), testCase.expected);
        EXPECT_TRUE(shownTexts.contains(u"“第一集.md”已被其他程序改动。"_s)) << shownTexts.join(u'|').toStdString();
    }
}

TEST_F(DocumentDialogsTest, TheSaveDialogAnswersTheChosenFileWithAManuscriptExtension)
{
    ManuscriptDocument untitled;
    untitled.setDisplayName(u"未命名 2"_s);
    QString proposed;
    whenADialogOpens([&](QWidget& widget) {
        auto& dialog = static_cast<QFileDialog&>(widget);
        proposed = dialog.findChild<QLineEdit*>()->text();
        dialog.setDirectory(folder.path());
        dialog.selectFile(u"第二集"_s);
        buttonLabelled(dialog, u"存储"_s)->click();
    });

    const std::optional<QString> location = dialogs.chooseSaveLocation(untitled);

    EXPECT_EQ(proposed, u"未命名 2.md"_s);
    EXPECT_EQ(location, folder.filePath(u"第二集.md"_s));
}

TEST_F(DocumentDialogsTest, ACancelledSaveDialogAnswersNothing)
{
    whenADialogOpens([](QWidget& dialog) { static_cast<QFileDialog&>(dialog).reject(); });
    EXPECT_EQ(dialogs.chooseSaveLocation(document), std::nullopt);
}

}
