#include "ManuscriptExport/PdfWriterModule.h"

#include "Foundation/OnDemandModule.h"

namespace Kestrine::PdfWriterModule {

const Table* table()
{
    return OnDemandModule::table<Table>(name, entry);
}

}
