#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Norvelia/App/NorveliaProgram.h"

#include <QApplication>

int main(int argc, char** argv)
{
    Norvelia::NorveliaProgram::ignoreFileSizeSignal();
    QApplication application(argc, argv);
    // The run log is made before it hears Qt: making it can make Qt warn (of a runtime folder others may
    // read), and that warning would otherwise wait for the log being made.
    Kestrine::RunDiagnostics& diagnostics = Kestrine::RunDiagnostics::shared();
    Norvelia::NorveliaProgram::prepare(application, diagnostics);
    return Norvelia::NorveliaProgram::run(application, Norvelia::ApplicationServices::program(diagnostics));
}
