/*
 * Looks up the PDF writer's function table, or its load failure, through OnDemandModule.
 */
#include "Kestrine/ManuscriptExport/PdfWriterModule.h"

#include "Kestrine/Foundation/OnDemandModule.h"

namespace Kestrine::PdfWriterModule {

const Table* table()
{
    return OnDemandModule::table<Table>(name, entry);
}

QString loadFailure()
{
    return OnDemandModule::loadFailure(name, entry);
}

}
