#pragma once

#include "Kestrine/ManuscriptExport/PrintModel.h"

#include <QByteArrayView>

#include <functional>
#include <memory>

namespace Kestrine {

// The A4 page writer of one PDF export: lays out the cover and body paragraphs of a print model with
// Pango, paginates them (running header and page number on body pages; a paragraph that keeps with the next
// one moves to the next page together with it) and writes the PDF through Cairo, handing the bytes to
// `onWrite` as they are produced. One writer renders one model, once.
class ManuscriptPDF {
public:
    // Receives the next bytes of the PDF; answers false when they could not be kept.
    using WriteHandler = std::function<bool(QByteArrayView bytes)>;

    // Throws ManuscriptExportError (cannotCreatePDF) when no PDF surface can be made.
    explicit ManuscriptPDF(WriteHandler onWrite);
    ~ManuscriptPDF();

    ManuscriptPDF(const ManuscriptPDF&) = delete;
    ManuscriptPDF& operator=(const ManuscriptPDF&) = delete;

    // Draws the model and closes the document. Throws ManuscriptExportError (cannotCreatePDF) when Cairo
    // failed or a write was refused, so a cut-off file is never taken for a finished one.
    void render(const PrintModel& model);

private:
    struct Writer;
    std::unique_ptr<Writer> writer;
};

}
