#include "Document/DocumentDialogs.h"

#include "Document/DocumentWindowHost.h"
#include "Document/ManuscriptDocument.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

QWidget* dialogParent(const ManuscriptDocument& document)
{
    for (DocumentWindowHost* window : document.windows()) {
        if (QWidget* widget = window->documentWindowWidget())
            return widget;
    }
    return nullptr;
}

}

std::optional<QString> DocumentDialogs::chooseSaveLocation(ManuscriptDocument& document)
{
    QFileDialog dialog(dialogParent(document), QStringLiteral("存储文稿"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("文稿 (*.md *.markdown *.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("md"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("存储"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    if (document.filePath().isEmpty()) {
        dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog.selectFile(document.displayName() + QStringLiteral(".md"));
    } else {
        const QFileInfo file(document.filePath());
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

DocumentPrompter::ReviewChoice DocumentDialogs::reviewUnsavedChanges(ManuscriptDocument& document)
{
    QMessageBox box(dialogParent(document));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(document.displayName());
    box.setText(QStringLiteral("要保存对“%1”的修改吗？").arg(document.displayName()));
    box.setInformativeText(QStringLiteral("不保存的话，这次的修改会丢失。"));
    QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* dontSave = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return ReviewChoice::save;
    if (box.clickedButton() == dontSave)
        return ReviewChoice::dontSave;
    return ReviewChoice::cancel;
}

void DocumentDialogs::presentSaveError(ManuscriptDocument& document, const Error& error)
{
    QMessageBox box(dialogParent(document));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(document.displayName());
    box.setText(QStringLiteral("“%1”没能保存。").arg(document.displayName()));
    box.setInformativeText(error.description());
    box.addButton(QStringLiteral("好"), QMessageBox::AcceptRole);
    box.exec();
}
