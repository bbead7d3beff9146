#include "Norvelia/Kit/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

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

void prepare(QFileDialog& dialog, const QString& folder, const QString& acceptText)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ChineseFileDetails(&dialog));
    dialog.setDirectory(folder);
    dialog.setLabelText(QFileDialog::LookIn, u"位置："_s);
    dialog.setLabelText(QFileDialog::FileName, u"文件名："_s);
    dialog.setLabelText(QFileDialog::FileType, u"文件类型："_s);
    dialog.setLabelText(QFileDialog::Accept, acceptText);
    dialog.setLabelText(QFileDialog::Reject, u"取消"_s);
}

}
