#pragma once

#include "Kestrine/ManuscriptExport/ManuscriptPDF.h"

namespace Kestrine::PdfWriterModule {

// What the PDF writer's module (Pango and Cairo) hands to the program.
struct Table {
    // Renders the model with ManuscriptPDF, which throws what it throws.
    void (*render)(const PrintModel& model, const ManuscriptPDF::WriteHandler& onWrite);
    const char* (*pangoVersion)();
    const char* (*cairoVersion)();
};

inline const QString name = QStringLiteral("kestrine-pdf");
inline constexpr const char* entry = "kestrinePdfWriterModule";

// The module's table, the module loaded on first use; none when it cannot be loaded.
const Table* table();
// Why the module cannot be loaded (OnDemandModule::loadFailure); empty when it loads.
QString loadFailure();

}
