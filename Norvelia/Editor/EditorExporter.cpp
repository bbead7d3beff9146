/*
 * Takes an export from the save dialog to a written file. The destination is asked for and checked
 * on the main thread, then the text is copied and a pool thread converts and writes it. A future
 * watcher brings the outcome back to the main thread, where it becomes either an error dialog or
 * the exported signal.
 */
#include "Norvelia/Editor/EditorExporter.h"

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Document/SameFile.h"
#include "Norvelia/Editor/EditorPrompter.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

Kestrine::Error openManuscriptDestinationError()
{
    return Kestrine::Error(u"Norvelia.Export"_s, 1, u"这个文件正在编辑。请给正式稿另取一个文件名，以保留原稿和备注。"_s);
}

}

EditorExporter::EditorExporter(QWidget& window, ManuscriptDocument& document, DocumentController& documents,
    std::shared_ptr<EditorPrompter> prompter, QObject* parent)
    : QObject(parent)
    , window(window)
    , document(&document)
    , documents(documents)
    , prompter(std::move(prompter))
{
}

void EditorExporter::exportManuscript(ExportFormat format)
{
    if (!document)
        return;
    const ExportFormatNames names = exportFormatNames(format);
    const QString filePath = document->filePath();
    // A document without a file passes an empty folder, leaving the prompter to choose where to
    // start.
    const EditorPrompter::SaveRequest request {names.panelTitle,
        proposedExportName(filePath, document->displayName(), format), names.extension,
        filePath.isEmpty() ? QString() : QFileInfo(filePath).absolutePath()};
    const std::optional<QString> destination = prompter->chooseExportPath(window, request);
    // The dialog runs its own event loop, during which the document can be destroyed; the QPointer
    // is then null.
    if (!destination || destination->isEmpty() || !document)
        return;
    if (isOpenManuscriptFile(*destination)) {
        prompter->presentError(window, openManuscriptDestinationError());
        return;
    }
    performExport(format, *destination);
}

bool EditorExporter::isOpenManuscriptFile(const QString& path) const
{
    const QList<ManuscriptDocument*>& open = documents.documents();
    return std::any_of(open.begin(), open.end(), [&path](const ManuscriptDocument* openDocument) {
        // Documents never saved have an empty path and are passed over, as they have no file to
        // overwrite.
        return !openDocument->filePath().isEmpty() && isSameFile(openDocument->filePath(), path);
    });
}

void EditorExporter::performExport(ExportFormat format, const QString& destination)
{
    // Taken before the task starts, so edits made during the export don't reach the written copy.
    const QString text = document->buffer().snapshot().file.text();
    auto* watcher = new QFutureWatcher<std::optional<Kestrine::Error>>(this);
    // Connected before setFuture, so that even a task that ends at once is reported.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, destination] {
        watcher->deleteLater();
        if (const std::optional<Kestrine::Error> error = watcher->result())
            prompter->presentError(window, *error);
        else
            emit exported(destination);
    });
    // The task captures values only, never the exporter or the document, so it can outlive both.
    watcher->setFuture(QtConcurrent::run([text, format, destination]() -> std::optional<Kestrine::Error> {
        try {
            writeExportData(exportData(text, format), destination);
            return std::nullopt;
        } catch (const Kestrine::Error& error) {
            return error;
        }
    }));
}

}
