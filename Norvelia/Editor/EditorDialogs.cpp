/*
 * Shows the editor's modal dialogs over the given window; both calls return only once the user has
 * closed the dialog.
 */
#include "Norvelia/Editor/EditorDialogs.h"

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Kit/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace Norvelia {

std::optional<QString> EditorDialogs::chooseExportPath(QWidget& window, const SaveRequest& request)
{
    QFileDialog dialog(&window, request.title);
    FileDialogs::prepare(dialog, FileDialogs::Kind::save, request.folder.isEmpty() ? QDir::homePath() : request.folder,
        u"导出"_s);
    dialog.setDefaultSuffix(request.extension);
    // The title's last character is left out of the filter, so the title must not be empty:
    // "Text…" with extension "txt" gives "Text (*.txt)".
    dialog.setNameFilter(request.title.chopped(1) + u" (*."_s + request.extension + u")"_s);
    dialog.selectFile(request.proposedName);
    // Cancelling and accepting without a file both come back as nullopt, which the caller takes as
    // no export.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void EditorDialogs::presentError(QWidget& window, const Kestrine::Error& error)
{
    QMessageBox box(&window);
    box.setIcon(QMessageBox::Warning);
    box.setText(error.description());
    box.addButton(u"好"_s, QMessageBox::AcceptRole);
    box.exec();
}

}
