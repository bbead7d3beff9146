/*
 * The user picks a destination, the choice is checked against the open manuscripts, and only then
 * does a pool thread convert a copy of the text and write it. Control runs from exportManuscript
 * to startExport and, back on the window's thread, to either the prompter's error or
 * showExportResult. The task receives values only, so editing can go on while it runs.
 */
#include "Norvelia/Editor/EditorWindow.h"

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Document/SameFile.h"
#include "Norvelia/Editor/EditorPrompter.h"
#include "Norvelia/Editor/EditorTimings.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QtConcurrent>

#include <algorithm>

using namespace Qt::StringLiterals;

// Export of the formal copy: the destination check, the background build and atomic write, and the footer
// note of a finished export.

namespace Norvelia {

namespace {

Kestrine::Error openManuscriptDestinationError()
{
    return Kestrine::Error(u"Norvelia.Export"_s, 1, u"这个文件正在编辑。请给正式稿另取一个文件名，以保留原稿和备注。"_s);
}

bool isOpenManuscriptFile(const DocumentController& controller, const QString& path)
{
    const QList<ManuscriptDocument*>& documents = controller.documents();
    // A document that has no path yet is skipped, so it cannot count as the destination.
    return std::any_of(documents.begin(), documents.end(), [&path](const ManuscriptDocument* open) {
        return !open->filePath().isEmpty() && isSameFile(open->filePath(), path);
    });
}

}

void EditorWindow::exportManuscript(ExportFormat format)
{
    if (!document)
        return;
    const ExportFormatNames names = exportFormatNames(format);
    const QString filePath = document->filePath();
    const EditorPrompter::SaveRequest request {names.panelTitle,
        proposedExportName(filePath, document->displayName(), format), names.extension,
        filePath.isEmpty() ? QString() : QFileInfo(filePath).absolutePath()};
    const std::optional<QString> destination = prompter->chooseExportPath(*this, request);
    // The document is tested a second time because it could have gone while the prompt was open. A
    // missing or empty path ends the export without a message.
    if (!destination || destination->isEmpty() || !document)
        return;
    if (isOpenManuscriptFile(services.documents, *destination)) {
        prompter->presentError(*this, openManuscriptDestinationError());
        return;
    }
    startExport(format, *destination);
}

void EditorWindow::startExport(ExportFormat format, const QString& destination)
{
    const QString text = document->buffer().snapshot().file.text();
    auto* watcher = new QFutureWatcher<std::optional<Kestrine::Error>>(this);
    // Connected before setFuture, so that even a task that ends at once reports here. The window
    // is both the watcher's parent and the context object: if it is destroyed first, this lambda
    // is not called.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, destination] {
        watcher->deleteLater();
        if (const std::optional<Kestrine::Error> error = watcher->result())
            prompter->presentError(*this, *error);
        else
            showExportResult(destination);
    });
    watcher->setFuture(QtConcurrent::run([text, format, destination]() -> std::optional<Kestrine::Error> {
        // The error travels back as a returned value, and nullopt stands for a finished write. The
        // finished handler tells the two apart by testing result().
        try {
            writeExportData(exportData(text, format), destination);
            return std::nullopt;
        } catch (const Kestrine::Error& error) {
            return error;
        }
    }));
}

void EditorWindow::showExportResult(const QString& destination)
{
    save->setText(u"已导出 "_s + QFileInfo(destination).fileName());
    save->setToolTip(destination);
    // The note is temporary: refreshStatus puts the storage status back into both the label and
    // the tooltip.
    QTimer::singleShot(editorTimings().exportNoteDuration, this, &EditorWindow::refreshStatus);
}

}
