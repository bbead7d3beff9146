/*
 * Exports one C symbol that returns a static table of rendering and version functions.
 */
#include "Kestrine/ManuscriptExport/PdfWriterModule.h"

#include <cairo.h>
#include <pango/pango-utils.h>

namespace {

void render(const Kestrine::PrintModel& model, const Kestrine::ManuscriptPDF::WriteHandler& onWrite)
{
    Kestrine::ManuscriptPDF writer(onWrite);
    writer.render(model);
}

const Kestrine::PdfWriterModule::Table moduleTable {
    &render,
    &pango_version_string,
    &cairo_version_string,
};

}

// C linkage keeps the symbol unmangled, so it matches the `entry` string.
extern "C" __attribute__((visibility("default"))) const void* kestrinePdfWriterModule()
{
    return &moduleTable;
}
