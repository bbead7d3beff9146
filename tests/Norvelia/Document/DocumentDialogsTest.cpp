/*
 * Opens the real dialogs and answers them from within. A dialog call blocks the test in a nested
 * event loop, so each test first arms whenADialogOpens and then makes the call; the timer fires
 * inside that loop, and the callback reads the widgets, closes the dialog and lets the call return
 * its answer. What the callback notes in local variables is checked after the return, when the
 * dialog's widgets may be gone.
 */
#include "Norvelia/Document/DocumentDialogs.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Kit/QtTranslations.h"

#include "DocumentTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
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
    // The timer keeps polling until a modal widget appears, so arming it without opening a dialog
    // would let it act on a later test's dialog.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            // Stopped before `act` runs, because `act` may process events itself and the timer
            // would then fire again for the same dialog. deleteLater() is used since the timer is
            // still emitting its signal here.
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
        // The text must match exactly, so "保存" does not find "不保存".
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

// What the file dialog shows in words: its labels, buttons and their tips, the titles of its list and the
// type, size and date of each entry in it (names and paths are the author's own).
QStringList visibleTexts(QFileDialog& dialog)
{
    QStringList texts = labelTexts(dialog);
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // Hidden buttons are left out, as the author never sees their words.
        if (button->isVisible())
            texts << button->text() << button->toolTip();
    }
    // Qt's own file dialog gives its detail list this object name. The lookup relies on that
    // dialog being made of Qt widgets.
    const auto* list = dialog.findChild<QTreeView*>(u"treeView"_s);
    const QAbstractItemModel* model = list->model();
    for (int column = 0; column < model->columnCount(list->rootIndex()); ++column) {
        if (!list->isColumnHidden(column))
            texts.append(model->headerData(column, Qt::Horizontal).toString());
    }
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
        // Starts at 1 because column 0 holds the file name, which may be in any language.
        for (int column = 1; column < model->columnCount(list->rootIndex()); ++column)
            texts.append(model->index(row, column, list->rootIndex()).data().toString());
    }
    texts.removeAll(QString());
    return texts;
}

class DocumentDialogsTest : public testing::Test {
protected:
    // Only the path is set and no file is written: the review and error dialogs need just the name
    // to quote.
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
            // The labels are copied before the click, which closes the dialog.
            shownTexts = labelTexts(dialog);
            hasAllButtons = buttonLabelled(dialog, u"保存"_s) && buttonLabelled(dialog, u"不保存"_s)
                && buttonLabelled(dialog, u"取消"_s);
            // If the button is missing, the dialog is closed all the same. Otherwise the call
            // below would never return and the test would hang instead of failing.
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
    // Rejects the box directly, with no key event and no button click, so the cancel answer cannot
    // depend on a clicked button.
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
    // The message must name the document as well as give the reason, so the author knows which
    // manuscript is meant.
    EXPECT_TRUE(shownTexts.contains(u"“第一集.md”没能保存。"_s));
}

TEST_F(DocumentDialogsTest, TheSaveDialogAnswersTheChosenFileWithAManuscriptExtension)
{
    // It has no path, so the proposed name has to come from the display name: "未命名 2" becomes "未命名
    // 2.md".
    ManuscriptDocument untitled;
    untitled.setDisplayName(u"未命名 2"_s);
    QString proposed;
    whenADialogOpens([&](QWidget& widget) {
        auto& dialog = static_cast<QFileDialog&>(widget);
        // Read first, because selectFile() replaces the text of the name field.
        proposed = dialog.findChild<QLineEdit*>()->text();
        // The folder is set before the bare name, so that "第二集" is taken to lie in it. The answer
        // then gains the extension: "第二集.md".
        dialog.setDirectory(folder.path());
        dialog.selectFile(u"第二集"_s);
        buttonLabelled(dialog, u"存储"_s)->click();
    });

    const std::optional<QString> location = dialogs.chooseSaveLocation(untitled);

    EXPECT_EQ(proposed, u"未命名 2.md"_s);
    EXPECT_EQ(location, folder.filePath(u"第二集.md"_s));
}

// The program's file dialogs start beside the manuscript, or at home for an untitled one, never in the folder
// the program was started from; and they speak Chinese also under a session in English or LANG=C.
TEST_F(DocumentDialogsTest, TheSaveDialogStartsBesideTheManuscriptOrAtHomeAndSpeaksChinese)
{
    // Installed before a dialog is built, so that its words are looked up with the translation in
    // place.
    QtTranslations::installChinese(*qApp);
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"分场"_s));
    writeFile(folder, u"第一集.md"_s, "+第一集\n");
    // 3000 bytes are about 2.9 KiB, which puts a size with a unit into the list. The subfolder and
    // the .md file supply the words for their types.
    writeFile(folder, u"笔记.txt"_s, QByteArray(3000, 'x'));
    ManuscriptDocument untitled;
    untitled.setDisplayName(u"未命名"_s);
    const struct {
        const char* name;
        ManuscriptDocument& document;
        QString expectedFolder;
    } rows[] = {
        {"with a file", document, folder.path()},
        {"untitled", untitled, QDir::homePath()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QString startFolder;
        QStringList texts;
        whenADialogOpens([&](QWidget& widget) {
            auto& dialog = static_cast<QFileDialog&>(widget);
            startFolder = dialog.directory().absolutePath();
            const auto* list = dialog.findChild<QTreeView*>(u"treeView"_s);
            // The list fills in from a worker, an entry at a time; every entry has its type once it is
            // complete. A loaded machine may take seconds.
            const bool isListed = startFolder == folder.path() && QTest::qWaitFor([list] {
                const QAbstractItemModel* model = list->model();
                const int rows = model->rowCount(list->rootIndex());
                // Requiring the subfolder keeps a list that is still empty from counting as
                // complete.
                bool isFolderListed = false;
                for (int row = 0; row < rows; ++row) {
                    // Column 2 of the file model is the type. One empty cell means the list is
                    // still filling, so the wait polls again.
                    if (model->index(row, 2, list->rootIndex()).data().toString().isEmpty())
                        return false;
                    isFolderListed = isFolderListed || model->index(row, 0, list->rootIndex()).data().toString() == u"分场"_s;
                }
                return isFolderListed;
            }, 30000);
            // After a timeout `texts` stays empty, and the check for "文件夹" below reports it.
            if (isListed) {
                dialog.setViewMode(QFileDialog::Detail);
                texts = visibleTexts(dialog);
            }
            dialog.reject();
        });

        EXPECT_EQ(dialogs.chooseSaveLocation(row.document), std::nullopt);
        EXPECT_EQ(startFolder, row.expectedFolder);
        // The home folder's content is unknown, so only the folder filled above has its words
        // checked.
        if (row.expectedFolder != folder.path())
            continue;
        // This also proves that texts were gathered at all: the loop below would pass on an empty
        // list.
        EXPECT_TRUE(texts.contains(u"文件夹"_s)) << texts.join(u'|').toStdString();
        // The name of a format and the symbols of sizes stay as Chinese desktops write them too.
        static const QRegularExpression allowedLatin(u"Markdown|\\b[KMGT]iB\\b"_s);
        // Two Latin letters in a row count as a word, so a single shortcut letter passes. "2.93
        // KiB" loses its unit first and passes, while "Folder" would fail.
        static const QRegularExpression englishWord(u"[A-Za-z]{2,}"_s);
        for (const QString& text : std::as_const(texts))
            EXPECT_FALSE(QString(text).remove(allowedLatin).contains(englishWord)) << text.toStdString();
    }
}

TEST_F(DocumentDialogsTest, ACancelledSaveDialogAnswersNothing)
{
    whenADialogOpens([](QWidget& dialog) { static_cast<QFileDialog&>(dialog).reject(); });
    EXPECT_EQ(dialogs.chooseSaveLocation(document), std::nullopt);
}

}
