/*
 * Runs the sidebar's folder picking and failure alert on Qt's own dialogs. Choosing blocks in the
 * dialog's event loop until it closes, while the alert is opened and left to itself. Both attach
 * to the top-level window of the widget passed in, or to none when it is null.
 */
#include "Norvelia/Library/SidebarFolderPicker.h"

#include "Norvelia/Kit/FileDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// The desktop's folder dialog and a warning alert, both modal to the sidebar's window.
class DialogFolderPicker : public SidebarFolderPicker {
public:
    QList<QUrl> chooseFolders(QWidget* parent, const QString& startFolder) override
    {
        QFileDialog dialog(parent ? parent->window() : nullptr, u"添加文稿文件夹"_s);
        FileDialogs::prepare(dialog, FileDialogs::Kind::chooseFolder, startFolder, u"添加"_s);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedUrls();
    }

    void showAddFailures(QWidget* parent, const QString& message, const QString& details) override
    {
        QWidget* window = parent ? parent->window() : nullptr;
        auto* alert = new QMessageBox(QMessageBox::Warning, u"Norvelia"_s, message, QMessageBox::Ok, window);
        alert->setInformativeText(details);
        alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        // open() returns at once, so the alert cannot live on the stack; it deletes itself when
        // closed.
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    }
};

}

std::shared_ptr<SidebarFolderPicker> SidebarFolderPicker::system()
{
    return std::make_shared<DialogFolderPicker>();
}

}
