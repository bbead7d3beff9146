#include "Norvelia/App/NorveliaProgram.h"

#include <QApplication>

int main(int argc, char** argv)
{
    Norvelia::NorveliaProgram::ignoreFileSizeSignal();
    QApplication application(argc, argv);
    Norvelia::NorveliaProgram::prepare(application);
    return Norvelia::NorveliaProgram::run(application, Norvelia::VelvaneApplication::Parts::program());
}
