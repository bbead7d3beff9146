#include "Norvelia/Kit/FileDialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace Norvelia::FileDialogs {

namespace {

// Qt's file model writes sizes and dates in the session's locale (English under LANG=C); the dialog's list
// writes them in Chinese, as it does the rest.
class ChineseFileDetails final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == sizeColumn && !files->isDir(source))
            return chinese.formattedDataSize(files->size(source));
        if (index.column() == dateColumn)
            return chinese.toString(files->lastModified(source), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }

private:
    // The columns of QFileSystemModel.
    static constexpr int sizeColumn = 1;
    static constexpr int dateColumn = 3;

    const QLocale chinese {QLocale::Chinese, QLocale::China};
};

// Qt's own list deletes its entries on the Delete key and from its context menu, renames them on F2 and from
// that menu, and moves an entry dragged onto a folder. A save dialog keeps "new folder", and naming the
// folder it has just made, which need the list's model writable; so every other way is turned off here. Qt's
// parts are disconnected and hidden rather than deleted, since the dialog keeps pointers to them.
void keepEntriesAsTheyAre(QFileDialog& dialog)
{
    for (const QString& name : {u"qt_delete_action"_s, u"qt_rename_action"_s}) {
        if (auto* action = dialog.findChild<QAction*>(name)) {
            QObject::disconnect(action, nullptr, &dialog, nullptr);
            action->setVisible(false);
        }
    }
    for (const QString& name : {u"listView"_s, u"treeView"_s}) {
        auto* view = dialog.findChild<QAbstractItemView*>(name);
        if (!view)
            continue;
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setDragEnabled(false);
        // The views' own shortcuts are the Delete key.
        for (QShortcut* shortcut : view->findChildren<QShortcut*>()) {
            QObject::disconnect(shortcut, nullptr, &dialog, nullptr);
            shortcut->setEnabled(false);
        }
    }
}

void setKind(QFileDialog& dialog, Kind kind)
{
    dialog.setAcceptMode(kind == Kind::save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    switch (kind) {
    case Kind::openFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case Kind::openFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case Kind::chooseFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case Kind::save:
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    }
    if (kind == Kind::save)
        keepEntriesAsTheyAre(dialog);
    else
        dialog.setOption(QFileDialog::ReadOnly);
}

}

QString startFolder(const QString& manuscriptPath)
{
    if (!manuscriptPath.isEmpty()) {
        const QFileInfo folder(QFileInfo(manuscriptPath).absolutePath());
        if (folder.isDir())
            return folder.absoluteFilePath();
    }
    return QDir::homePath();
}

void prepare(QFileDialog& dialog, Kind kind, const QString& folder, const QString& acceptText)
{
    // First: Qt makes the widgets of its own dialog when this is set, and only options set after it reach
    // them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    setKind(dialog, kind);
    dialog.setProxyModel(new ChineseFileDetails(&dialog));
    dialog.setDirectory(folder);
    dialog.setLabelText(QFileDialog::LookIn, u"位置："_s);
    dialog.setLabelText(QFileDialog::FileName, u"文件名："_s);
    dialog.setLabelText(QFileDialog::FileType, u"文件类型："_s);
    dialog.setLabelText(QFileDialog::Accept, acceptText);
    dialog.setLabelText(QFileDialog::Reject, u"取消"_s);
}

}
