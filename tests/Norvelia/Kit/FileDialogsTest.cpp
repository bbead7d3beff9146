#include "Norvelia/Kit/FileDialogs.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

// Answers every box that comes up while it lives as an author who clicked too fast would: "yes". Keeps the
// texts of the boxes it answered.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->text();
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->reject();
        });
        poll.start(5);
    }

    QStringList texts;

private:
    QTimer poll;
};

// The list the dialog shows its entries in, in whichever of its two views.
QAbstractItemView& shownList(QFileDialog& dialog)
{
    const QString name = dialog.viewMode() == QFileDialog::Detail ? u"treeView"_s : u"listView"_s;
    return *dialog.findChild<QAbstractItemView*>(name);
}

QModelIndex entryNamed(const QAbstractItemView& list, const QString& name)
{
    const QAbstractItemModel* model = list.model();
    for (int row = 0; row < model->rowCount(list.rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, list.rootIndex());
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

// Types `name` into the editor that the list has open on its current entry, if it has one, and waits until
// the list has taken it (the editor hands its text over from the event loop).
void typeIntoOpenEditor(QAbstractItemView& list, const QString& name)
{
    const QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(list.indexWidget(list.currentIndex()));
    if (!editor)
        return;
    editor->setText(name);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 5000));
}

// Opens the list's context menu on `entry` and picks the item of the action named `actionName` where the
// menu offers it. Answers whether it did.
bool pickFromContextMenu(QAbstractItemView& list, const QModelIndex& entry, const QString& actionName)
{
    bool isOffered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        for (QAction* action : menu->actions()) {
            if (action->objectName() == actionName && action->isVisible() && action->isEnabled()) {
                isOffered = true;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    poll.start(5);
    const QPoint position = list.visualRect(entry).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, list.viewport()->mapToGlobal(position));
    QApplication::sendEvent(list.viewport(), &event);
    return isOffered;
}

// Fills the folder with a scene folder holding a folder of its own with a manuscript in it.
void addScenes(const QTemporaryDir& folder)
{
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"分场/第一场"_s));
    QFile lines(folder.filePath(u"分场/第一场/台词.md"_s));
    ASSERT_TRUE(lines.open(QIODevice::WriteOnly));
    lines.write("+第一场\n");
}

// Shows a dialog of `kind` in `folder`, once its list holds the scene folder.
void show(QFileDialog& dialog, FileDialogs::Kind kind, const QString& folder)
{
    FileDialogs::prepare(dialog, kind, folder, u"好"_s);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The list fills in from a worker; a loaded machine may take seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entryNamed(shownList(dialog), u"分场"_s).isValid(); }, 30000));
}

// A picking dialog changes nothing on disk, and a save dialog deletes, renames or moves nothing either: the
// Delete key, F2 and the context menu leave a folder of the list and all in it where it was, and no question
// about it comes up.
TEST(FileDialogs, NoDialogDeletesOrRenamesAnEntryOfItsList)
{
    const struct {
        const char* name;
        FileDialogs::Kind kind;
    } rows[] = {
        {"OpenFile", FileDialogs::Kind::openFile},
        {"OpenFiles", FileDialogs::Kind::openFiles},
        {"ChooseFolder", FileDialogs::Kind::chooseFolder},
        {"Save", FileDialogs::Kind::save},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        addScenes(folder);
        QFileDialog dialog;
        show(dialog, row.kind, folder.path());
        QAbstractItemView& list = shownList(dialog);
        const QPersistentModelIndex entry = entryNamed(list, u"分场"_s);
        list.setFocus();
        list.selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const BoxAnswerer answerer;

        QTest::keyClick(&list, Qt::Key_Delete);
        QTest::keyClick(&list, Qt::Key_F2);
        typeIntoOpenEditor(list, u"改名"_s);
        const bool offersDeleting = entry.isValid() && pickFromContextMenu(list, entry, u"qt_delete_action"_s);
        const bool offersRenaming = entry.isValid() && pickFromContextMenu(list, entry, u"qt_rename_action"_s);
        typeIntoOpenEditor(list, u"改名"_s);

        EXPECT_TRUE(QFileInfo(folder.filePath(u"分场/第一场/台词.md"_s)).isFile());
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"改名"_s)));
        EXPECT_EQ(answerer.texts, QStringList());
        EXPECT_FALSE(offersDeleting);
        EXPECT_FALSE(offersRenaming);
    }
}

TEST(FileDialogs, TheSaveDialogMakesANewFolderUnderTheNameTyped)
{
    QTemporaryDir folder;
    addScenes(folder);
    QFileDialog dialog;
    show(dialog, FileDialogs::Kind::save, folder.path());
    auto* newFolder = dialog.findChild<QToolButton*>(u"newFolderButton"_s);
    ASSERT_TRUE(newFolder && newFolder->isEnabled());

    newFolder->click();
    typeIntoOpenEditor(shownList(dialog), u"第二集"_s);

    EXPECT_TRUE(QFileInfo(folder.filePath(u"第二集"_s)).isDir());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList({u"分场"_s, u"第二集"_s}));
}

}
