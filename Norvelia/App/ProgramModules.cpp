/*
 * Asks both modules in turn without stopping at a failure, so one run reports the PDF writer's
 * reason and the voice engine's.
 */
#include "Norvelia/App/ProgramModules.h"

#include "Kestrine/ManuscriptExport/PdfWriterModule.h"
#include "Norvelia/Voice/VoiceEngineModule.h"

namespace Norvelia::ProgramModules {

QStringList loadFailures()
{
    QStringList failures;
    for (const QString& failure : {Kestrine::PdfWriterModule::loadFailure(), VoiceEngineModule::loadFailure()}) {
        if (!failure.isEmpty())
            failures.append(failure);
    }
    return failures;
}

}
