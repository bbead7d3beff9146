#pragma once

#include "Norvelia/Editor/ExportFormat.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace Norvelia {

class DocumentController;
class EditorPrompter;
class ManuscriptDocument;

// The export of one editor window's manuscript: asks where to save the formal copy in a format and writes it
// there in the background. A destination that is the file of any open manuscript is refused, so an export
// never replaces a manuscript and its notes; an existing unopened file is replaced in one step. Main
// thread only.
class EditorExporter : public QObject {
    Q_OBJECT

public:
    // The prompter's dialogs and errors belong to `window`.
    EditorExporter(QWidget& window, ManuscriptDocument& document, DocumentController& documents,
        std::shared_ptr<EditorPrompter> prompter, QObject* parent = nullptr);

    void exportManuscript(ExportFormat format);

signals:
    // The formal copy is written at the destination.
    void exported(const QString& destination);

private:
    void performExport(ExportFormat format, const QString& destination);
    bool isOpenManuscriptFile(const QString& path) const;

    QWidget& window;
    QPointer<ManuscriptDocument> document;
    DocumentController& documents;
    const std::shared_ptr<EditorPrompter> prompter;
};

}
