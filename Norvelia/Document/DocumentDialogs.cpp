#include "Document/DocumentDialogs.h"

#include "Document/DocumentWindowHost.h"
#include "Document/ManuscriptDocument.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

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
    QFileDialog dialog(dialogParent(document), u"存储文稿"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(u"文稿 (*.md *.markdown *.txt)"_s);
    dialog.setDefaultSuffix(u"md"_s);
    dialog.setLabelText(QFileDialog::Accept, u"存储"_s);
    dialog.setLabelText(QFileDialog::Reject, u"取消"_s);
    if (document.filePath().isEmpty()) {
        dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog.selectFile(document.displayName() + u".md"_s);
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
    box.setText(u"要保存对“%1”的修改吗？"_s.arg(document.displayName()));
    box.setInformativeText(u"不保存的话，这次的修改会丢失。"_s);
    QPushButton* save = box.addButton(u"保存"_s, QMessageBox::AcceptRole);
    QPushButton* dontSave = box.addButton(u"不保存"_s, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(u"取消"_s, QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return ReviewChoice::save;
    if (box.clickedButton() == dontSave)
        return ReviewChoice::dontSave;
    return ReviewChoice::cancel;
}

namespace {

void presentWarning(ManuscriptDocument& document, const QString& text, const Error& error)
{
    QMessageBox box(dialogParent(document));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(document.displayName());
    box.setText(text);
    box.setInformativeText(error.description());
    box.addButton(u"好"_s, QMessageBox::AcceptRole);
    box.exec();
}

}

void DocumentDialogs::presentSaveError(ManuscriptDocument& document, const Error& error)
{
    presentWarning(document, u"“%1”没能保存。"_s.arg(document.displayName()), error);
}

void DocumentDialogs::presentReloadError(ManuscriptDocument& document, const Error& error)
{
    presentWarning(document, u"“%1”没能重新载入，你的文字仍在窗口里。"_s.arg(document.displayName()), error);
}

DocumentPrompter::OutsideChangeChoice DocumentDialogs::resolveOutsideChange(ManuscriptDocument& document)
{
    QMessageBox box(dialogParent(document));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(document.displayName());
    box.setText(u"“%1”已被其他程序改动。"_s.arg(document.displayName()));
    box.setInformativeText(u"你的版本已存为恢复副本，磁盘上的文件没有被覆盖。要保留你的版本，还是重新载入磁盘上的文件？"_s);
    QPushButton* keep = box.addButton(u"保留我的版本"_s, QMessageBox::AcceptRole);
    QPushButton* reload = box.addButton(u"重新载入"_s, QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(u"稍后决定"_s, QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == keep)
        return OutsideChangeChoice::keepMine;
    if (box.clickedButton() == reload)
        return OutsideChangeChoice::reload;
    return OutsideChangeChoice::decideLater;
}

}
