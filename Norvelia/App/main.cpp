#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Norvelia/App/NorveliaProgram.h"
#include "Norvelia/App/ProgramModules.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    Norvelia::NorveliaProgram::ignoreFileSizeSignal();
    QApplication application(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], Norvelia::ProgramModules::checkSwitch) == 0) {
        // Answered to whoever ran the check, before the run log or any folder of the author's is made.
        const QStringList failures = Norvelia::ProgramModules::loadFailures();
        for (const QString& failure : failures)
            std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
        return failures.isEmpty() ? 0 : 1;
    }
    // The run log is made before it hears Qt: making it can make Qt warn (of a runtime folder others may
    // read), and that warning would otherwise wait for the log being made.
    Kestrine::RunDiagnostics& diagnostics = Kestrine::RunDiagnostics::shared();
    Norvelia::NorveliaProgram::prepare(application, diagnostics);
    return Norvelia::NorveliaProgram::run(application, Norvelia::ApplicationServices::program(diagnostics));
}
